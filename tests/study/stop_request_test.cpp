// A request to stop as the runs and lock waits of a study see it.

#include "study/stop_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "study/folder_files.h"
#include "temp_folder.h"

namespace kivra::study {
namespace {

TEST(StopRequest, ARequestIsNeverWeakenedAndKeepsTheReasonOfTheOneThatHolds) {
  StopRequest stop;
  EXPECT_FALSE(stop.requested());
  stop.request(StopKind::no_new_runs, "the Pause button");
  EXPECT_EQ(stop.kind(), StopKind::no_new_runs);
  EXPECT_FALSE(stop.stops_runs());
  stop.request(StopKind::stop_with_checkpoint, "SIGTERM");
  stop.request(StopKind::no_new_runs, "the Pause button");
  EXPECT_EQ(stop.kind(), StopKind::stop_with_checkpoint);
  EXPECT_STREQ(stop.reason(), "SIGTERM");
}

// Another holder of the lock (here another open file of this process, which
// flock treats as another process would) never lets go: the wait ends when
// the study is asked to stop, and says so.
TEST(StopRequest, EndsAWaitForALockThatAnotherHolds) {
  testing::TempFolder dir;
  const std::filesystem::path lock_file = dir.path() / "run.lock";
  FileLock held;
  std::string why;
  ASSERT_EQ(held.take(lock_file, false, why), FileLock::Result::taken) << why;

  StopRequest stop;
  std::filesystem::path told;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop.request(StopKind::no_new_runs, "the Pause button");  // a pause lets the wait go on
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop.request(StopKind::stop_with_checkpoint, "SIGTERM");
  });
  FileLock waiting;
  const FileLock::Result r = take_lock_or_wait(
      lock_file, "a run", waiting, [&](const std::filesystem::path& file, const std::string&) { told = file; }, &stop,
      why);
  stopper.join();
  EXPECT_EQ(r, FileLock::Result::failed);
  EXPECT_EQ(told, lock_file);
  EXPECT_EQ(why, "stopped by SIGTERM while waiting for " + lock_file.string());
  EXPECT_FALSE(waiting.held());
}

}  // namespace
}  // namespace kivra::study
