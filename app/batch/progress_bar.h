#pragma once
// The progress of a sweep on a terminal: runs done, runs per second, time left.

#include <chrono>
#include <mutex>
#include <ostream>

namespace kivra::batch {

class ProgressBar {
 public:
  ProgressBar(std::ostream* err, int total);  // err null: quiet
  void run_done();
  void finish();

 private:
  void draw();
  std::ostream* err_;
  int total_;
  int done_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
};

}  // namespace kivra::batch
