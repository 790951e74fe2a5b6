#pragma once
// A single run without windows, its tables straight into --out, and its
// resume from the checkpoint there. The folder holds the tables of one run at
// a time: a run that writes more than its summary line takes the folder's
// lock (run.lock) for its whole length and records what it is (run.record),
// so that runs and resumes of one folder take turns and a checkpoint goes on
// only with the run it was saved from. A sweep's folders are no place for a
// single run.

#include <ostream>

#include "app/batch/batch_main.h"
#include "app/batch/batch_options.h"

namespace kivra::batch {

// Exit codes as batch_main's, and 128 + the signal after SIGINT or SIGTERM
// with checkpoints.
int single_run(const BatchOptions& options, const BatchEnvironment& env, std::ostream& out, std::ostream& err);

// --resume DIR: the run of DIR's checkpoint, on to its end. Of a sweep's run
// folder it waits for the run's lock and says whether the run is done.
int resume_run(const BatchOptions& options, const BatchEnvironment& env, std::ostream& out, std::ostream& err);

}  // namespace kivra::batch
