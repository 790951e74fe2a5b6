#pragma once
// What a run without windows shows: optionally one line per cycle on standard
// output, and a progress line on a terminal. It saves the pictures of the
// world with the desktop program's drawing code.

#include <chrono>
#include <ostream>

#include "engine/frontend.h"
#include "ui/world_picture_writer.h"

namespace kivra::batch {

class BatchFrontend : public Frontend {
 public:
  BatchFrontend(std::ostream* cycle_lines, std::ostream* progress) : cycle_lines_(cycle_lines), progress_(progress) {}
  void cycle_ended(const Simulation& sim) override;
  void run_ended(const Simulation& sim, RunEnd end) override;
  void world_picture_due(const Simulation& sim) override;

 private:
  std::ostream* cycle_lines_;  // null: no lines
  std::ostream* progress_;     // null: quiet
  std::chrono::steady_clock::time_point last_progress_{};
  ui::WorldPictureWriter pictures_;
};

}  // namespace kivra::batch
