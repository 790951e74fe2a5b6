#pragma once

#include "engine/simulation.h"

namespace kivra {

// The turn of the agent at position `turn` of turn_order: it picks a target
// cell, plays the Prisoner's Dilemma with the agent standing there (if both
// trust each other enough under the trust game) or moves into it when it is
// empty, then takes its Collective Action decision unless only the Prisoner's
// Dilemma is played.
void agent_turn(Simulation& sim);

}  // namespace kivra
