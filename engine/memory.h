#pragma once
// An agent's memory of its partners: the last ten games with each of up to ten
// partners, most recent first.

#include "engine/simulation.h"

namespace kivra {

// The index (0..9) of the owner's entry for that partner id, or -1.
int find_memory(const TAgent& owner, int32_t partner_id);

// Records one game with the partner in the owner's memory. A new partner takes
// the first empty entry, or else the entry of the partner met least recently.
void remember(Simulation& sim, int owner, int partner, int payoff);

// The payoff the owner expects from the agent standing on (x, y): the mean of
// the remembered payoffs, rounded half to even, or DD for a partner never met.
int expected_payoff(const Simulation& sim, int owner, int x, int y);

}  // namespace kivra
