#pragma once
// Many runs: a sweep of parameter values times replicates, run on several
// threads (one simulation each), each run in its own folder of a folder that
// records the sweep's plan.

#include <ostream>

#include "app/batch/batch_main.h"
#include "app/batch/batch_options.h"

namespace kivra::batch {

// Exit codes as batch_main's.
int run_sweep(const BatchOptions& options, const BatchEnvironment& env, std::ostream& out, std::ostream& err);

}  // namespace kivra::batch
