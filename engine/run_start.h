#pragma once

#include "engine/simulation.h"

namespace kivra {

// Resets the run state, fixes the seed, tells the frontend that the run has
// started, opens the detailed table and wipes the agents from the grid;
// obstacles and parameters stay.
void start_run(Simulation& sim);

}  // namespace kivra
