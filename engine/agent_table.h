#pragma once
// Creating, freeing and describing the agents of the table.

#include <cstdint>

#include "engine/simulation.h"

namespace kivra {

// Zeroes every field of the slot and empties its memory; the slot is then free.
void clear_agent(Simulation& sim, int slot);
// A slot as clear_agent leaves it.
const TAgent& cleared_agent();

// The lowest free slot, or 0 when every slot is taken.
int find_free_slot(const Simulation& sim);

// Hands out the next id of the run: 1, 2, 3, ...
int32_t next_id(Simulation& sim);

// Number of 1-loci of one gene row, 0..10: every trait value the games and
// the statistics use. It reads the counts that compute_colors keeps beside the
// hot fields of the slot, so the games' inner loops touch one cache line per agent.
inline int trait_count(const TAgent& agent, GeneRow row) { return agent.traits[row]; }

// A payoff, cost or punishment: a whole amount added to (or, negative, taken
// from) an agent's wealth. The numeric rules write it float(double(wealth) +
// amount); the float sum is the same number. Both operands are floats (the
// amounts are small whole numbers), and double carries more than twice float's
// precision plus two bits, so rounding the exact sum first to double and then
// to float lands where rounding it once to float does. The float form spares
// two conversions in the games' inner loops.
inline void add_to_wealth(TAgent& agent, int amount) { agent.wealth += static_cast<float>(amount); }

// The display colour of two trait counts, packed blue * 65536 + green * 256 + red.
int32_t trait_color(int a, int b);

// Both display colours and the trait counts from the genes; call whenever the
// genes change.
void compute_colors(Simulation& sim, int slot);

// Frees the slot standing on (x, y), empties the cell and tells the frontend.
// n_agents is the caller's business.
void remove_agent(Simulation& sim, int x, int y);

// Gives a founder or a user-placed agent ancestors made from its own id, so
// that it is related to nobody but its own descendants.
void set_surrogate_ancestors(TAgent& agent);

// Empties the agent's memory of partners.
void clear_memory(TAgent& agent);

}  // namespace kivra
