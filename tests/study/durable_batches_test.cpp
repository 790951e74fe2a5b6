// Done runs forced to the disk a batch at a time.

#include "study/durable_batches.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace kivra::study {
namespace {

// Each run_done counts a run, a sync happens when the batch reaches its size or has waited past
// its limit, and finish syncs what remains: five runs in batches of two give two syncs, then a
// third at the end.
TEST(DurableBatches, ABatchIsSyncedWhenFullOrOldAndTheRestAtTheEnd) {
  testing::TempFolder dir("durable");
  struct Case {
    const char* what;
    int runs;
    DurableBatches::Limits limits;
    std::size_t syncs_before_finish, syncs_after;
  } const cases[] = {
      {"five runs in batches of two", 5, {2, std::chrono::hours(1)}, 2, 3},
      {"four runs in batches of two: nothing left for the end", 4, {2, std::chrono::hours(1)}, 2, 2},
      {"no run done", 0, {2, std::chrono::hours(1)}, 0, 0},
      {"a batch that waited too long", 3, {1000, std::chrono::milliseconds(1)}, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DurableBatches batches(dir.path(), c.limits);
    for (int r = 0; r < c.runs; ++r) {
      batches.run_done();
      // Only the 1 ms case sleeps, so its wait limit is passed between runs.
      std::this_thread::sleep_for(std::chrono::milliseconds(c.limits.wait < std::chrono::seconds(1) ? 2 : 0));
    }
    EXPECT_EQ(batches.syncs(), c.syncs_before_finish);
    EXPECT_EQ(batches.finish(), "");
    EXPECT_EQ(batches.syncs(), c.syncs_after);
  }
}

TEST(DurableBatches, RunsDoneOnManyThreadsAreAllSynced) {
  testing::TempFolder dir("durable");
  DurableBatches batches(dir.path(), {7, std::chrono::hours(1)});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int r = 0; r < 250; ++r) batches.run_done();
    });
  for (std::thread& t : threads) t.join();
  const std::size_t during = batches.syncs();
  EXPECT_GE(during, 1u);
  // 1000 runs in batches of 7 allow at most 142 syncs during the runs.
  EXPECT_LE(during, 1000u / 7);
  EXPECT_EQ(batches.finish(), "");
}

TEST(DurableBatches, AFolderThatCannotBeSyncedFailsTheFinishNamingIt) {
  testing::TempFolder dir("durable");
  // Default limits on a folder that does not exist, so finish fails naming the folder and the
  // system's reason.
  DurableBatches batches(dir.path() / "gone", {});
  batches.run_done();
  const std::string why = batches.finish();
  EXPECT_NE(why.find((dir.path() / "gone").string() + ": the study's files could not be forced to the disk: No such "
                     "file or directory"),
            std::string::npos)
      << why;
}

}  // namespace
}  // namespace kivra::study
