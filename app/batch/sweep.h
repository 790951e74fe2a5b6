#pragma once
// Many runs from the command line: the study library's runner, its notes and
// progress said on standard error, its outcome turned into the last line and
// the exit code.

#include <ostream>

#include "app/batch/batch_main.h"
#include "app/batch/batch_options.h"

namespace kivra::batch {

// Exit codes as batch_main's; 128 + the signal when SIGINT or SIGTERM
// stopped the runs with their checkpoints.
int run_sweep(const BatchOptions& options, const BatchEnvironment& env, std::ostream& out, std::ostream& err);

}  // namespace kivra::batch
