#include "engine/memory.h"

#include <cmath>

namespace kivra {

int find_memory(const TAgent& owner, int32_t partner_id) {
  const unsigned matches = memory_matches(owner, partner_id);
  return matches ? std::countr_zero(matches) : -1;
}

namespace {

void set_expectation(TAgent& agent, int k) {
  const Expectation e = entry_expectation(agent.memory[k]);
  agent.expectations[k] = e.value;
  const uint16_t bit = static_cast<uint16_t>(1u << k);
  agent.expectations_known = static_cast<uint16_t>(e.known ? agent.expectations_known | bit : agent.expectations_known & ~bit);
}

}  // namespace

void remember(Simulation& sim, int owner, int partner, int payoff) {
  TAgent& a = sim.agents[owner];
  const int32_t id = sim.agents[partner].id;
  int k = find_memory(a, id);
  if (k >= 0) {
    TMemoryEntry& e = a.memory[k];
    for (int i = kMemoryDepth - 1; i > 0; --i) {
      e.payoffs[i] = e.payoffs[i - 1];
      e.cycles[i] = e.cycles[i - 1];
    }
  } else {
    k = find_memory(a, 0);
    if (k < 0) {
      k = 0;
      for (int i = 1; i < kMemoryEntries; ++i)
        if (a.memory[i].cycles[0] < a.memory[k].cycles[0]) k = i;
    }
    TMemoryEntry& e = a.memory[k];
    a.partner_ids[k] = id;
    for (int i = 1; i < kMemoryDepth; ++i) {
      e.payoffs[i] = kNoPayoff;
      e.cycles[i] = 0;
    }
  }
  a.memory[k].payoffs[0] = static_cast<int16_t>(payoff);
  a.memory[k].cycles[0] = sim.cycle;
  set_expectation(a, k);
}

Expectation entry_expectation(const TMemoryEntry& entry) {
  int sum = 0, count = 0;
  for (int16_t v : entry.payoffs) {
    const bool played = v != kNoPayoff;
    sum += played ? v : 0;
    count += played;
  }
  if (count == 0) return {false, 0};
  return {true, static_cast<int16_t>(std::rint(sum / static_cast<double>(count)))};
}

void refresh_expectations(TAgent& agent) {
  for (int k = 0; k < kMemoryEntries; ++k) set_expectation(agent, k);
}

int expected_payoff(const Simulation& sim, int owner, int x, int y) {
  return expectation_of(sim.agents[owner], sim.agents[sim.world[x][y]].id, sim.params.DD);
}

}  // namespace kivra
