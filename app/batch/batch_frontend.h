#pragma once
// What a run without windows shows: optionally one line per cycle on standard
// output, and a progress line on a terminal. It saves the pictures of the
// world with the desktop program's drawing code.

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

#include "engine/checkpoint.h"
#include "engine/frontend.h"
#include "ui/world_picture_writer.h"

namespace kivra::batch {

// Where and how often a run writes its checkpoint, and what binds it to its run.
struct Checkpointing {
  Simulation* sim = nullptr;  // the run, stopped through it after a signal or a failed checkpoint
  std::string path;           // the checkpoint file
  int32_t every = 0;          // cycles between checkpoints; 0: only when a stop signal comes
  std::string run_record;     // the run's definition, which a resume checks
  TablePrefixSum detailed_sum;  // the detailed table's sum at the last checkpoint (or the load)
};

class BatchFrontend : public Frontend {
 public:
  // `notes` gets the one note that the cycle lines stopped because their
  // reader went away (a pipe into `head`); the run goes on.
  BatchFrontend(std::ostream* cycle_lines, std::ostream* progress, std::ostream* notes = nullptr)
      : cycle_lines_(cycle_lines), progress_(progress), notes_(notes) {}
  // From now on the run writes its checkpoint at the end of every cycle that
  // is a multiple of `every`, and at the next cycle's end after SIGINT or
  // SIGTERM (StopSignals), and then stops.
  void write_checkpoints(Checkpointing checkpointing) { checkpointing_ = std::move(checkpointing); }
  // What stopped the run, if the checkpoints did: a checkpoint that could not
  // be written (the file and the reason), or the signal after which the last
  // checkpoint was written.
  const std::string& checkpoint_failure() const { return checkpoint_failure_; }
  int stopped_by_signal() const { return stopped_by_signal_; }
  int32_t last_checkpoint_cycle() const { return last_checkpoint_cycle_; }

  void cycle_ended(const Simulation& sim) override;
  void run_ended(const Simulation& sim, RunEnd end) override;
  void world_picture_due(const Simulation& sim) override;

 private:
  void checkpoint_if_due(const Simulation& sim);

  std::ostream* cycle_lines_;  // null: no lines, or no more
  std::ostream* progress_;     // null: quiet
  std::ostream* notes_;
  std::chrono::steady_clock::time_point last_progress_{};
  ui::WorldPictureWriter pictures_;
  Checkpointing checkpointing_;
  std::string checkpoint_failure_;
  int stopped_by_signal_ = 0;
  int32_t last_checkpoint_cycle_ = 0;
};

}  // namespace kivra::batch
