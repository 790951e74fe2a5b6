#pragma once
// The run summary kivramr.dat: one line per run that ended by itself, appended
// across runs; the header is written only when the run creates the file.

#include "engine/simulation.h"

namespace kivra {

inline constexpr const char* kRunSummaryName = "kivramr.dat";

// Appends the run's line when save_summary is set and the run was not stopped.
void append_run_summary(Simulation& sim);

}  // namespace kivra
