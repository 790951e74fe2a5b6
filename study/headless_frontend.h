#pragma once
// A run without windows: it saves the pictures of the world with the desktop
// program's drawing code, writes its checkpoints when they are due, and stops
// after a checkpoint when its study is asked to stop. It prints nothing; the
// command line's frontend adds its cycle lines and progress on top.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "drawing/world_picture_writer.h"
#include "engine/checkpoint.h"
#include "engine/frontend.h"
#include "study/stop_request.h"

namespace kivra::study {

// Where and how often a run writes its checkpoint, and what binds it to its run.
struct Checkpointing {
  Simulation* sim = nullptr;  // the run, stopped through it after a stop request or a failed checkpoint
  std::string path;           // the checkpoint file
  int32_t every = 0;          // cycles between checkpoints; 0: only when a stop is requested
  std::string run_record;     // the run's definition, which a resume checks
  TablePrefixSum detailed_sum;  // the detailed table's sum at the last checkpoint (or the load)
  const StopRequest* stop = nullptr;  // looked at once a cycle; null: no stop is ever requested
};

class HeadlessFrontend : public Frontend {
 public:
  // From now on the run writes its checkpoint at the end of every cycle that
  // is a multiple of `every`, and at the next cycle's end after a request to
  // stop with a checkpoint, and then stops.
  void write_checkpoints(Checkpointing checkpointing) { checkpointing_ = std::move(checkpointing); }
  // From now on `told` hears the cycle the run has reached, at its first
  // cycle's end and then at most every `every`, so that a study of thousands
  // of short runs does not flood whoever watches it.
  void tell_cycles(std::function<void(int32_t cycle)> told,
                   std::chrono::milliseconds every = std::chrono::milliseconds(250)) {
    cycle_told_ = std::move(told);
    cycle_told_every_ = every;
  }
  // What stopped the run, if the checkpoints did: a checkpoint that could not
  // be written (the file and the reason), or the request after which the last
  // checkpoint was written.
  const std::string& checkpoint_failure() const { return checkpoint_failure_; }
  bool stopped_on_request() const { return stopped_on_request_; }
  int32_t last_checkpoint_cycle() const { return last_checkpoint_cycle_; }

  void cycle_ended(const Simulation& sim) override;
  void world_picture_due(const Simulation& sim) override;

 private:
  void checkpoint_if_due(const Simulation& sim);

  drawing::WorldPictureWriter pictures_;
  Checkpointing checkpointing_;
  std::string checkpoint_failure_;
  bool stopped_on_request_ = false;
  int32_t last_checkpoint_cycle_ = 0;
  std::function<void(int32_t)> cycle_told_;
  std::chrono::milliseconds cycle_told_every_{0};
  std::chrono::steady_clock::time_point cycle_last_told_{};
};

}  // namespace kivra::study
