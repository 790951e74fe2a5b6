#pragma once
// Done runs made durable together. A run's tables and its run.done are
// written without forcing each to the disk (four fsyncs a run cost more than
// a short run's cycles, and a disk's journal does them one at a time, whatever
// the number of jobs); the runs done meanwhile are forced at once by one
// syncfs(2) of the study folder's file system, when a batch is full or has
// waited long enough, and at the end of a study.
//
// What makes this safe: run.done lists every file of its run with its size
// and CRC-32, and a restart verifies each run against it before taking it as
// done. A crash before a batch's sync may leave a run's files or its run.done
// missing, cut short or zeroed: the run is then not complete or damaged, and
// done again. Only a run whose files are as run.done says is taken.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>

namespace kivra::study {

class DurableBatches {
 public:
  struct Limits {
    std::size_t runs = 1000;                             // a batch of this many runs is forced
    std::chrono::steady_clock::duration wait = std::chrono::seconds(10);  // ... or once its first run waited this long
  };
  // `folder`: the study's folder, whose file system is synced.
  explicit DurableBatches(const std::filesystem::path& folder, Limits limits);
  DurableBatches(const DurableBatches&) = delete;
  DurableBatches& operator=(const DurableBatches&) = delete;
  ~DurableBatches();

  // A run was marked done. When its batch is due, this thread forces it to
  // the disk; a thread that finds another one syncing goes on with its runs.
  void run_done();
  // Forces every run marked done since the last batch to the disk; call it
  // once no thread marks runs any more. "" or what the disk refused (in any
  // batch of the study), naming the folder.
  std::string finish();

  // Batches forced so far, finish() among them.
  std::size_t syncs() const;

 private:
  bool sync();  // by one thread at a time, outside the mutex; false when the disk refused a write

  std::filesystem::path folder_;
  Limits limits_;
  int fd_ = -1;
  mutable std::mutex mutex_;
  std::size_t pending_ = 0;  // runs marked done since the last sync began
  std::chrono::steady_clock::time_point first_pending_;
  bool syncing_ = false;
  std::size_t syncs_ = 0;
  int sync_error_ = 0;  // the first one
};

}  // namespace kivra::study
