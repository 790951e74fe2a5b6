#include "engine/memory.h"

#include <cmath>

namespace kivra {

int find_memory(const TAgent& owner, int32_t partner_id) {
  const unsigned matches = memory_matches(owner, partner_id);
  return matches ? std::countr_zero(matches) : -1;
}

namespace {

// The mean of the payoffs played (not kNoPayoff) among `front` and the first
// `rest` places of `places`, rounded half to even.
Expectation mean_of_played(int front, const int16_t* places, int rest) {
  int sum = 0, count = 0;
  auto add = [&](int v) {
    const bool played = v != kNoPayoff;
    sum += played ? v : 0;
    count += played;
  };
  add(front);
  for (int i = 0; i < rest; ++i) add(places[i]);
  if (count == 0) return {false, 0};
  return {true, static_cast<int16_t>(std::rint(sum / static_cast<double>(count)))};
}

void set_expectation(TAgent& agent, int k, Expectation e) {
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
    // The expectation comes from the entry as it stands and the new payoff,
    // before the entry is written: read back at once, places just written
    // one by one would wait until the writes are done.
    TMemoryEntry& e = a.memory[k];
    const TMemoryEntry before = e;
    set_expectation(a, k, mean_of_played(payoff, before.payoffs, kMemoryDepth - 1));
    for (int i = kMemoryDepth - 1; i > 0; --i) {
      e.payoffs[i] = before.payoffs[i - 1];
      e.cycles[i] = before.cycles[i - 1];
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
    set_expectation(a, k, mean_of_played(payoff, nullptr, 0));
  }
  a.memory[k].payoffs[0] = static_cast<int16_t>(payoff);
  a.memory[k].cycles[0] = sim.cycle;
}

Expectation entry_expectation(const TMemoryEntry& entry) {
  return mean_of_played(entry.payoffs[0], entry.payoffs + 1, kMemoryDepth - 1);
}

void refresh_expectations(TAgent& agent) {
  for (int k = 0; k < kMemoryEntries; ++k) set_expectation(agent, k, entry_expectation(agent.memory[k]));
}

int expected_payoff(const Simulation& sim, int owner, int x, int y) {
  return expectation_of(sim.agents[owner], sim.agents[sim.world[x][y]].id, sim.params.DD);
}

}  // namespace kivra
