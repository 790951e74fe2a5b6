#pragma once
// The detailed table kivradet.dat: one row of statistics per cycle, buffered
// and written 1000 rows at a time. Whether a run writes it is decided once,
// when the run starts, so that switching the option during a run can neither
// leave the file without its last rows nor write to a file never opened.

#include <vector>

#include "engine/simulation.h"
#include "engine/table_column.h"

namespace kivra {

inline constexpr const char* kDetailedTableName = "kivradet.dat";

// The 51 columns in file order.
const std::vector<TableColumn>& detailed_table_columns();

// The header line, with its line end.
std::string detailed_table_header();

// Decides whether this run writes the table (from save_details); when it does,
// creates the file (truncating an old one) and writes the header.
void open_detailed_table(Simulation& sim);
// Buffers the cycle's statistics when this run writes the table; the 1000th
// buffered row writes the batch.
void add_detailed_row(Simulation& sim, const TCycleStats& stats);
// Writes the buffered rows, one line each, in buffer order.
void write_detailed_rows(Simulation& sim);
// Writes the buffered rows and empties the buffer: the file then holds every
// cycle so far (the rows' bytes are the same whenever they are written).
void flush_detailed_rows(Simulation& sim);
// Writes the rows still buffered, closes the file, zeroes the buffer.
void close_detailed_table(Simulation& sim);
// After an input/output error: closes the file without writing more and
// zeroes the buffer. Safe to call when nothing is open.
void abandon_detailed_table(Simulation& sim);

}  // namespace kivra
