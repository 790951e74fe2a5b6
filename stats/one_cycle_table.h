#pragma once
// The one-cycle table kivracyc.dat: one line per live agent of the chosen cycle.

#include "engine/simulation.h"

namespace kivra {

void write_one_cycle_table(Simulation& sim);

}  // namespace kivra
