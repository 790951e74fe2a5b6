/*
 * write_one_cycle_table takes the simulation and leaves it unchanged.
 */
#include "stats/one_cycle_table.h"

namespace kivra {

void write_one_cycle_table(Simulation&) {}

}  // namespace kivra
