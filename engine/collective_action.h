#pragma once

#include "engine/simulation.h"

namespace kivra {

// One Collective Action decision of the agent in the slot, at its cell after
// its move: it cooperates (pays cost_coop, the pool gains socty_gain) or
// defects with the chance of its boldness towards strangers.
void play_collective_action(Simulation& sim, int a);

// Every onlooker within v_vr of the defector may punish it; with metanorms an
// onlooker that does not punish faces its own onlookers.
void apply_norms(Simulation& sim, int defector);
void apply_metanorms(Simulation& sim, int non_punisher);

// One draw of the punishment test: o punishes t when rint(r / 50) < score
// with r = random_int(1000). The onlooker's score is twice its vengefulness
// (towards strangers, or towards relatives for a more distant relative of t),
// once its vengefulness towards relatives for a close relative of t.
bool punishes(Simulation& sim, int t, int o);

// Shares society_wealth out among the live agents, each between 95 % and
// 105 % of the equal share, and empties it.
void share_society_wealth(Simulation& sim);

}  // namespace kivra
