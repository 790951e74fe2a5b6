#pragma once
// The progress of long work on a terminal: steps done, steps per second, time
// left. Drawn a few times a second at most, so that a million quick steps
// cost nothing.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>

namespace kivra::batch {

class ProgressBar {
 public:
  // err null: quiet. `what` names the steps: "runs", "combinations checked".
  ProgressBar(std::ostream* err, std::size_t total, std::string what);
  void step_done();
  void finish();

 private:
  void draw();
  std::ostream* err_;
  std::size_t total_;
  std::size_t done_ = 0;
  std::string what_;
  std::chrono::steady_clock::time_point start_, last_draw_;
  std::mutex mutex_;
};

}  // namespace kivra::batch
