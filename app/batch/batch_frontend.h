#pragma once
// What a single run of kivra-batch shows: optionally one line per cycle on
// standard output, and a progress line on a terminal, besides what every run
// without windows does (pictures, checkpoints, stop requests).

#include <chrono>
#include <ostream>

#include "study/headless_frontend.h"

namespace kivra::batch {

class BatchFrontend : public study::HeadlessFrontend {
 public:
  // `notes` gets the one note that the cycle lines stopped because their
  // reader went away (a pipe into `head`); the run goes on.
  BatchFrontend(std::ostream* cycle_lines, std::ostream* progress, std::ostream* notes = nullptr)
      : cycle_lines_(cycle_lines), progress_(progress), notes_(notes) {}

  void cycle_ended(const Simulation& sim) override;
  void run_ended(const Simulation& sim, RunEnd end) override;

 private:
  std::ostream* cycle_lines_;  // null: no lines, or no more
  std::ostream* progress_;     // null: quiet
  std::ostream* notes_;
  std::chrono::steady_clock::time_point last_progress_{};
};

}  // namespace kivra::batch
