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
// It reads the expectation that remember keeps for each entry.
int expected_payoff(const Simulation& sim, int owner, int x, int y);

// The mean of an entry's payoffs rounded half to even, and whether it holds
// any: what the agent expects from that partner.
struct Expectation {
  bool known;
  int16_t value;
};
Expectation expectation_of(const TMemoryEntry& entry);

// Sets every entry's expectation from its payoffs, for an agent whose memory
// was written field by field (a loaded checkpoint).
void refresh_expectations(TAgent& agent);

}  // namespace kivra
