#pragma once
// SIGINT and SIGTERM as a request to stop at the next cycle's end with a
// checkpoint, while runs write checkpoints: a cluster that pre-empts a job
// sends SIGTERM and waits a while before it kills, and Ctrl-C at a terminal
// should not throw away a long run either. The handler only records the
// signal and turns it into the study's stop request; the runs look at that
// once a cycle.

#include "study/stop_request.h"

namespace kivra::batch {

class StopSignals {
 public:
  // Catches both signals until destroyed, then restores what was there.
  explicit StopSignals(study::StopRequest& request);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};

// The signal caught since the last StopSignals was made, or 0.
int caught_stop_signal();

// "SIGINT" or "SIGTERM".
const char* stop_signal_name(int signal);

}  // namespace kivra::batch
