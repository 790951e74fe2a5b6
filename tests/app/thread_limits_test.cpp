// kivra-batch on a system that gives it no more threads (a limit of
// processes, ulimit -u, or of memory for their stacks, ulimit -v): Qt draws
// the report's charts with threads of its own and waits for them, so a
// thread that cannot be had must end the program with the reason, never
// leave it waiting.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include "sweep_fixture.h"

namespace kivra::testing {
namespace {

class ThreadLimits : public SweepTest {
 protected:
  // The built program with threads refused after the first `given`; its end
  // within a minute, or nothing when it is still running then (it is killed).
  std::optional<Outcome> run_without_threads(const Args& args, int given) {
    auto program = start(args, {std::string("LD_PRELOAD=") + KIVRA_REFUSE_THREADS,
                                "KIVRA_TEST_THREADS_GIVEN=" + std::to_string(given),
                                // The sanitizers' runtime need not come first for this test.
                                "ASAN_OPTIONS=verify_asan_link_order=0"});
    if (!eventually([&] { return program->has_ended(); }, 60)) return std::nullopt;
    return program->finish();
  }
};

TEST_F(ThreadLimits, AReportThatCannotStartAThreadEndsWithExitOneAndTheReason) {
  const Args sweep = {"--sweep", "pd.DC=5,6", "--replicates", "2", "--seed", "3"};
  ASSERT_EQ(batch(with(sweep, {"--out", path("study").string()})).code, 0);
  const struct {
    Args args;
    int threads_given;
  } cases[] = {
      {{"--report", path("study").string()}, 0},
      {{"--collect", path("study").string(), "--report"}, 0},
      // The sweep's own threads are given; the report's are not.
      {with(sweep, {"--jobs", "2", "--out", path("fresh").string(), "--report"}), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const std::optional<Outcome> o = run_without_threads(c.args, c.threads_given);
    ASSERT_TRUE(o) << "still running after a minute";
    EXPECT_EQ(o->code, 1) << o->err;
    EXPECT_NE(o->err.find("a thread could not be started (Resource temporarily unavailable)"), std::string::npos)
        << o->err;
  }
  // What the program wrote before it stopped is whole: the sweep it made
  // collects, and its report, with threads, is written.
  EXPECT_EQ(batch({"--collect", path("fresh").string(), "--report"}).code, 0);
}

}  // namespace
}  // namespace kivra::testing
