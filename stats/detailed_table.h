#pragma once
// The detailed table kivradet.dat: one row of statistics per cycle, buffered
// and written 1000 rows at a time.

#include "engine/simulation.h"

namespace kivra {

// Decides once whether this run writes the table; when it does, creates the
// file (truncating an old one) and writes the header.
void open_detailed_table(Simulation& sim);
// Buffers the cycle's statistics; every 1000th row writes the batch.
void add_detailed_row(Simulation& sim, const TCycleStats& stats);
// Writes the rows still buffered, closes the file, zeroes the buffer.
void close_detailed_table(Simulation& sim);
// After an input/output error: closes the file without writing more.
void abandon_detailed_table(Simulation& sim);

}  // namespace kivra
