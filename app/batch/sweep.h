#pragma once
// Many runs: a sweep of parameter values times replicates, run on several
// threads (one simulation each), each run in its own folder.

#include <ostream>

#include "app/batch/batch_main.h"
#include "app/batch/batch_options.h"

namespace kivra::batch {

int run_sweep(const BatchOptions& options, uint32_t first_seed, const BatchEnvironment& env, std::ostream& out,
              std::ostream& err);

}  // namespace kivra::batch
