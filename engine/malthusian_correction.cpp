#include "engine/malthusian_correction.h"

#include <cmath>

#include "engine/agent_table.h"

namespace kivra {

void malthusian_correction(Simulation& sim) {
  TSimParams& p = sim.params;
  int16_t& n_agents = sim.run.n_agents;
  const int n = n_agents;
  const int target = n - static_cast<int>(std::rint(n * p.malthus_rate / 100.0));
  // Each victim is drawn uniformly from the cells until one holds an agent.
  while (n_agents > target && n_agents > 0) {
    int x, y;
    do {
      x = sim.rng.random_int(101);
      y = sim.rng.random_int(101);
    } while (x < 1 || x > p.w_width || y < 1 || y > p.w_height || sim.world[x][y] < kFirstSlot);
    remove_agent(sim, x, y);
    n_agents = static_cast<int16_t>(n_agents - 1);
  }
  sim.frontend->population_changed(sim);
}

}  // namespace kivra
