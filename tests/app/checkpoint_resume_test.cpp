// Runs interrupted at their checkpoints and resumed, as the built kivra-batch
// in processes of their own: stopped by SIGTERM, resumed and killed with
// SIGKILL, resumed again to the end. Their tables must be byte for byte
// those of the same run never interrupted.
//
// A run's cycle lines go to a pipe of one page that the test reads
// (PipedProgram), so the signals fall where the test wants them.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/checkpoint.h"
#include "sweep_fixture.h"
#include "temp_folder.h"

namespace kivra::testing {
namespace {

constexpr int kEvery = 10;     // cycles between checkpoints
constexpr int kCycles = 260;   // far enough past a page of cycle lines after each signal

using Batch = PipedProgram;

struct Study {
  const char* name;
  Args sets;
};

class ResumedRun : public ::testing::TestWithParam<Study> {
 protected:
  TempFolder folder_{"kivra-resume"};
  fs::path settings_ = folder_ / "settings.ini";
  void SetUp() override { write_file(settings_, ""); }

  Args run_args(const fs::path& out) const {
    Args args{"--settings",
              settings_.string(),
              "--seed",
              "7",
              "--cycles",
              std::to_string(kCycles),
              "--set",
              "general.save_details=1",
              "--set",
              "general.save_summary=1",
              "--set",
              "general.save_onecycle=1",
              "--set",
              "general.cycletosave=" + std::to_string(kCycles - 20),
              "--out",
              out.string()};
    for (const std::string& s : GetParam().sets) args.insert(args.end(), {"--set", s});
    return args;
  }
  std::string err_of(const std::string& name) const { return read_file(folder_ / name); }
};

TEST_P(ResumedRun, StoppedKilledAndResumedTwiceWritesTheTablesOfTheRunNeverInterrupted) {
  const fs::path whole = folder_ / "whole", parts = folder_ / "parts";
  {
    Batch uninterrupted(run_args(whole), folder_ / "err-whole");
    ASSERT_EQ(uninterrupted.finish(), 0) << err_of("err-whole");
  }
  const Args every{"--checkpoint-every", std::to_string(kEvery), "--cycle-lines"};
  {
    // SIGTERM: the run writes its checkpoint at the next cycle's end and stops.
    Batch first(with(run_args(parts), every), folder_ / "err-first");
    ASSERT_GT(first.read_until_cycle(2 * kEvery), 0) << "the run ended before the test stopped it";
    first.signal(SIGTERM);
    ASSERT_EQ(first.finish(), 128 + SIGTERM) << err_of("err-first");
    EXPECT_NE(err_of("err-first").find("stopped by SIGTERM"), std::string::npos) << err_of("err-first");
    ASSERT_TRUE(fs::exists(parts / kCheckpointFileName));
    EXPECT_FALSE(fs::exists(parts / "kivramr.dat"));
  }
  int resumed_from = 0;
  {
    // SIGKILL once a later checkpoint was written: the run goes on from that one.
    Batch second(with({"--resume", parts.string()}, every), folder_ / "err-second");
    resumed_from = second.first_cycle();
    ASSERT_GT(resumed_from, 2 * kEvery) << err_of("err-second");
    ASSERT_GT(second.read_until_cycle(resumed_from + 2 * kEvery), 0) << "the run ended before the test killed it";
    second.signal(SIGKILL);
    ASSERT_EQ(second.finish(), 128 + SIGKILL);
  }
  {
    Batch third({"--resume", parts.string(), "--cycle-lines"}, folder_ / "err-third");
    EXPECT_GT(third.first_cycle(), resumed_from) << "the second process wrote no checkpoint before it was killed";
    ASSERT_EQ(third.finish(), 0) << err_of("err-third");
  }
  // A finished run leaves no checkpoint behind, and exactly the same tables.
  EXPECT_FALSE(fs::exists(parts / kCheckpointFileName));
  EXPECT_EQ(tree_of(parts), tree_of(whole));
  EXPECT_EQ(tree_of(whole).size(), 5u);  // the detailed, summary and one-cycle tables, the run's record and lock
}

INSTANTIATE_TEST_SUITE_P(
    GameModesWorldsAndOptions, ResumedRun,
    ::testing::Values(Study{"BothGamesOnATorus", {}},
                      Study{"PrisonersDilemmaAlone", {"general.pd_only=1"}},
                      Study{"CollectiveActionAlone", {"general.ca_only=1"}},
                      Study{"NormsWithoutMetanorms", {"ca.metanorms=0"}},
                      Study{"Kinship", {"general.recognize_rel=1"}},
                      Study{"FlatWorld", {"general.flat=1"}},
                      Study{"Asexual", {"general.sexual=0"}},
                      Study{"DieAfterReproducing", {"general.die_after_repro=1"}},
                      Study{"Crowded100By100",
                            {"general.w_width=100", "general.w_height=100", "general.ini_n_agents=4545"}}),
    [](const ::testing::TestParamInfo<Study>& info) { return std::string(info.param.name); });

// A checkpoint that cannot go on is refused and the folder stays as it was.
TEST(ResumeRefusal, ADamagedCheckpointIsRefusedAndTheFolderStaysAsItWas) {
  TempFolder folder("kivra-resume");
  write_file(folder / "settings.ini", "");
  const fs::path run = folder / "run";
  {
    Batch first({"--settings", (folder / "settings.ini").string(), "--seed", "7", "--cycles", std::to_string(kCycles),
                 "--set", "general.save_details=1", "--out", run.string(), "--checkpoint-every",
                 std::to_string(kEvery), "--cycle-lines"},
                folder / "err-first");
    ASSERT_GT(first.read_until_cycle(kEvery), 0);
    first.signal(SIGKILL);
    first.finish();
  }
  std::string damaged = read_file(run / kCheckpointFileName);
  damaged[damaged.size() - 5] ^= 1;
  write_file(run / kCheckpointFileName, damaged);
  const auto before = tree_of(run);
  Batch resume({"--resume", run.string()}, folder / "err-resume");
  EXPECT_EQ(resume.finish(), 2);
  EXPECT_NE(read_file(folder / "err-resume").find("is damaged: its checksum does not match"), std::string::npos)
      << read_file(folder / "err-resume");
  EXPECT_EQ(tree_of(run), before);
}

// A sweep killed while its runs go on: started again, each unfinished run goes
// on from its checkpoint, and the sweep's files are those of a sweep never
// interrupted.
TEST(SweepCheckpoints, ASweepKilledAndStartedAgainGoesOnFromItsRunsCheckpoints) {
  TempFolder folder("kivra-resume");
  write_file(folder / "settings.ini", "");
  const auto sweep = [&](const fs::path& out) {
    return Args{"--settings", (folder / "settings.ini").string(), "--seed", "3", "--cycles", "1200", "--sweep",
                "pd.DC=5,6", "--set", "general.save_details=1", "--jobs", "2", "--out", out.string()};
  };
  const fs::path whole = folder / "whole", parts = folder / "parts";
  {
    Batch uninterrupted(sweep(whole), folder / "err-whole");
    ASSERT_EQ(uninterrupted.finish(), 0) << read_file(folder / "err-whole");
  }
  const Args every{"--checkpoint-every", "50"};
  {
    Batch first(with(sweep(parts), every), folder / "err-first");
    // Killed once the first run has written a checkpoint.
    const auto start = std::chrono::steady_clock::now();
    while (!fs::exists(parts / "run_0000" / kCheckpointFileName) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    first.signal(SIGKILL);
    first.finish();
  }
  EXPECT_NE(read_file(parts / "sweep_plan.txt").find("checkpoint every: 50\n"), std::string::npos);
  ASSERT_TRUE(fs::exists(parts / "run_0000" / kCheckpointFileName));
  ASSERT_FALSE(fs::exists(parts / "run_0000" / "run.done"));
  // Started again without its checkpoints: another plan.
  Batch without(sweep(parts), folder / "err-without");
  ASSERT_EQ(without.finish(), 2);
  EXPECT_NE(read_file(folder / "err-without").find("\"checkpoint every: 50\" there and nothing here"),
            std::string::npos)
      << read_file(folder / "err-without");
  Batch again(with(sweep(parts), every), folder / "err-again");
  ASSERT_EQ(again.finish(), 0) << read_file(folder / "err-again");
  EXPECT_NE(read_file(folder / "err-again").find("run 0 goes on from its checkpoint"), std::string::npos)
        << read_file(folder / "err-again");
  // The plans differ in their checkpoint line only; every run's files and the summary are the same.
  for (const char* run : {"run_0000", "run_0001"}) {
    EXPECT_FALSE(fs::exists(parts / run / kCheckpointFileName)) << run;
    EXPECT_EQ(tree_of(parts / run), tree_of(whole / run)) << run;
  }
  EXPECT_EQ(read_file(parts / "kivramr.dat"), read_file(whole / "kivramr.dat"));
}

}  // namespace
}  // namespace kivra::testing
