#pragma once
// Creating, freeing and describing the agents of the table.

#include <cstdint>
#include <cstring>

#include "engine/simulation.h"

namespace kivra {

// Zeroes every field of the slot and empties its memory; the slot is then free.
void clear_agent(Simulation& sim, int slot);

// The lowest free slot, or 0 when every slot is taken.
int find_free_slot(const Simulation& sim);

// Hands out the next id of the run: 1, 2, 3, ...
int32_t next_id(Simulation& sim);

// Number of 1-loci of one gene row, 0..10. Every trait value the games and
// the statistics use comes from here, so it sums eight loci in one multiply:
// each byte holds 0 or 1, and the top byte of the product gathers them all.
inline int trait_count(const TAgent& agent, GeneRow row) {
  const uint8_t* loci = agent.genes.rows[row];
  uint64_t first8;
  std::memcpy(&first8, loci, sizeof first8);
  return static_cast<int>((first8 * 0x0101010101010101ull) >> 56) + loci[8] + loci[9];
}

// The display colour of two trait counts, packed blue * 65536 + green * 256 + red.
int32_t trait_color(int a, int b);

// Both display colours from the genes; call whenever the genes change.
void compute_colors(Simulation& sim, int slot);

// Frees the slot standing on (x, y) and empties the cell. n_agents is the
// caller's business.
void remove_agent(Simulation& sim, int x, int y);

// Gives a founder or a user-placed agent ancestors made from its own id, so
// that it is related to nobody but its own descendants.
void set_surrogate_ancestors(TAgent& agent);

// Empties the agent's memory of partners.
void clear_memory(TAgent& agent);

}  // namespace kivra
