#pragma once
// The run summary kivramr.dat: one line per run that ended by itself, appended
// across runs; the header is written only when the run creates the file.

#include <vector>

#include "engine/simulation.h"
#include "engine/table_column.h"

namespace kivra {

inline constexpr const char* kRunSummaryName = "kivramr.dat";

// The 51 columns in file order.
const std::vector<TableColumn>& run_summary_columns();

// Appends the run's line when save_summary is set and the run was not stopped.
void append_run_summary(Simulation& sim);

}  // namespace kivra
