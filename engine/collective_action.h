#pragma once

#include "engine/simulation.h"

namespace kivra {

// One Collective Action decision of the agent in the slot, at its cell after
// its move; a defection may be punished by the onlookers (norms) and an
// onlooker that does not punish may be punished in turn (metanorms).
void play_collective_action(Simulation& sim, int a);
void apply_norms(Simulation& sim, int defector);
void apply_metanorms(Simulation& sim, int non_punisher);

// Shares society_wealth out among the live agents, each between 95 % and
// 105 % of the equal share, and empties it.
void share_society_wealth(Simulation& sim);

}  // namespace kivra
