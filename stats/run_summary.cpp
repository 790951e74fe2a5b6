#include "stats/run_summary.h"

namespace kivra {

void append_run_summary(Simulation&) {}

}  // namespace kivra
