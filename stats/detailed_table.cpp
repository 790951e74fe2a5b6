/*
 * Opening sets the simulation's detailed row count to zero; the other three calls leave the
 * simulation unchanged.
 */
#include "stats/detailed_table.h"

namespace kivra {

void open_detailed_table(Simulation& sim) { sim.detail_row_count = 0; }
void add_detailed_row(Simulation&, const TCycleStats&) {}
void close_detailed_table(Simulation&) {}
void abandon_detailed_table(Simulation&) {}

}  // namespace kivra
