#pragma once

#include "engine/simulation.h"

namespace kivra {

// Removes malthus_rate percent of the agents, drawn uniformly at random.
void malthusian_correction(Simulation& sim);

}  // namespace kivra
