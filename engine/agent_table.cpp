#include "engine/agent_table.h"

#include <cstring>


namespace kivra {

void clear_memory(TAgent& agent) {
  for (int32_t& id : agent.partner_ids) id = 0;
  for (int16_t& e : agent.expectations) e = 0;
  agent.expectations_known = 0;
  for (auto& entry : agent.memory) {
    for (int i = 0; i < kMemoryDepth; ++i) {
      entry.cycles[i] = 0;
      entry.payoffs[i] = kNoPayoff;
    }
  }
}

namespace {

// The 1-loci of a gene row. Each locus holds 0 or 1: the top byte of the
// product gathers eight of them.
int count_loci(const TAgent& agent, GeneRow row) {
  const uint8_t* loci = agent.genes.rows[row];
  uint64_t first8;
  std::memcpy(&first8, loci, sizeof first8);
  return static_cast<int>((first8 * 0x0101010101010101ull) >> 56) + loci[8] + loci[9];
}

void slot_freed(Simulation& sim, int slot) {
  if (slot >= kFirstSlot && slot < sim.free_slot_floor) sim.free_slot_floor = slot;
  if (slot == sim.live_slot_ceiling)
    while (sim.live_slot_ceiling >= kFirstSlot && sim.agents[sim.live_slot_ceiling].color_bv == 0) --sim.live_slot_ceiling;
}

}  // namespace

// A slot as clear_agent leaves it, made once (on first use, so that it is
// ready whenever the first simulation is made): every simulation clears all
// ten thousand slots when it is made and again when a run starts.
const TAgent& cleared_agent() {
  static const TAgent cleared = [] {
    TAgent agent;
    std::memset(&agent, 0, sizeof agent);
    clear_memory(agent);
    return agent;
  }();
  return cleared;
}

void clear_agent(Simulation& sim, int slot) {
  sim.agents[slot] = cleared_agent();
  slot_freed(sim, slot);
}

// Births take the lowest free slot thousands of times a run; the scan starts
// at the floor below which every slot is known to be taken.
int find_free_slot(const Simulation& sim) {
  for (int s = sim.free_slot_floor; s <= kLastSlot; ++s)
    if (sim.agents[s].color_bv == 0) return s;
  return 0;
}

int32_t next_id(Simulation& sim) { return ++sim.last_id; }

int32_t trait_color(int a, int b) {
  const int red = 85 + 17 * a;
  const int green = 85 + 17 * b;
  const int blue = 255 - 17 * a;
  return blue * 65536 + green * 256 + red;
}

void compute_colors(Simulation& sim, int slot) {
  TAgent& agent = sim.agents[slot];
  for (int row = 0; row < kGeneRows; ++row) agent.traits[row] = static_cast<uint8_t>(count_loci(agent, GeneRow(row)));
  agent.color_bv = trait_color(trait_count(agent, bold_str), trait_count(agent, veng_str));
  agent.color_rg = trait_color(trait_count(agent, remb_str), trait_count(agent, grat_str));
  // The slot is taken now; if it was the lowest free one, the floor moves up
  // to the next free slot.
  while (sim.free_slot_floor <= kLastSlot && sim.agents[sim.free_slot_floor].color_bv != 0) ++sim.free_slot_floor;
  if (slot > sim.live_slot_ceiling) sim.live_slot_ceiling = slot;
  if (slot > sim.slot_high_water) sim.slot_high_water = slot;
}

void remove_agent(Simulation& sim, int x, int y) {
  const int slot = sim.world[x][y];
  sim.world[x][y] = 0;
  sim.agents[slot].color_bv = 0;
  slot_freed(sim, slot);
  sim.frontend->agent_removed(sim, x, y);
}

void set_surrogate_ancestors(TAgent& agent) {
  agent.p1 = agent.p2 = agent.id + 100000;
  agent.gp1 = agent.gp2 = agent.id + 110000;
  agent.gp3 = agent.gp4 = agent.id + 130000;
}

}  // namespace kivra
