#pragma once

#include "engine/simulation.h"

namespace kivra {

// Removes every agent whose age equals its death age, scanning the cells
// column by column; with recognize_rel each leaves its estate first.
void deaths_by_age(Simulation& sim);

// Shares the estate of the agent in the slot among its living relatives and
// the society's pool. The agent is still on the grid; the caller removes it.
void inherit_wealth(Simulation& sim, int slot);

}  // namespace kivra
