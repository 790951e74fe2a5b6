#pragma once
// The run summary kivramr.dat: one line per run that ended by itself, appended
// across runs; the header is written only when the run creates the file.

#include <string>
#include <vector>

#include "engine/simulation.h"
#include "engine/table_column.h"

namespace kivra {

inline constexpr const char* kRunSummaryName = "kivramr.dat";

// The 51 columns in file order.
const std::vector<TableColumn>& run_summary_columns();

// Appends the run's line when save_summary is set and the run was not stopped.
// The line (with the header when the run creates the file) goes out in one
// write on a file opened for appending, under an exclusive lock, so that
// processes sharing the file never interleave their lines; a file left ending
// in the middle of a line by an earlier failure gets a line end first, so the
// new line is whole and the damaged one stays visible as it was.
// A run in a folder of its own (OutputPlace::own_folder) shares the file with
// nobody: it creates the file, which must not be there yet, and writes the
// header and its line at once. Returns that text, so that whoever lists the
// run's files need not read it back; "" when the line was appended or not
// written.
std::string append_run_summary(Simulation& sim);

// The header line of the table, with its line end.
std::string run_summary_header();

}  // namespace kivra
