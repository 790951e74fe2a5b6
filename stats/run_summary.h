#pragma once
// The run summary kivramr.dat: one line per run that ended by itself.

#include "engine/simulation.h"

namespace kivra {

// Appends the run's line when save_summary is set (the caller skips stopped runs).
void append_run_summary(Simulation& sim);

}  // namespace kivra
