#pragma once

#include "engine/simulation.h"

namespace kivra {

// The turn of the agent at position `turn` of turn_order.
void agent_turn(Simulation& sim);

}  // namespace kivra
