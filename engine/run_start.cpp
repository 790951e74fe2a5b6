#include "engine/run_start.h"

#include <cstring>

#include "engine/agent_table.h"
#include "engine/detailed_table.h"

namespace kivra {

void start_run(Simulation& sim) {
  const TSimParams& p = sim.params;
  sim.running = true;
  sim.new_agent_mode = false;
  sim.obstacle_mode = false;

  sim.last_id = 0;
  sim.cycle = 0;
  sim.cycle_stats.cycle = 0;  // no cycle of this run has ended yet
  sim.cell_count = static_cast<int16_t>(p.w_height * p.w_width);
  sim.history_len = 0;
  sim.picture_count = 1;
  sim.detail_row_count = 0;

  if (p.choose_seed) {
    sim.rng.state = static_cast<uint32_t>(p.seed);
  } else {
    sim.rng.randomize();
  }
  sim.run.seed = static_cast<int32_t>(sim.rng.state);  // recorded by the run summary

  std::memset(sim.history, 0, sizeof sim.history);
  sim.frontend->run_started(sim);

  open_detailed_table(sim);

  sim.sum_cc = sim.sum_dd = sim.sum_c_ca = 0.0f;
  sim.pd_games = sim.pd_cc = sim.pd_dd = 0;
  sim.ca_games = sim.ca_coop = 0;
  sim.society_wealth = 0;
  sim.last_pd_games = sim.last_ca_games = 0;

  for (int x = 1; x <= kMaxSide; ++x)
    for (int y = 1; y <= kMaxSide; ++y)
      if (sim.world[x][y] > 1) sim.world[x][y] = 0;
  // Every slot is cleared: those above the high-water mark are clear already.
  for (int s = kFirstSlot; s <= sim.slot_high_water; ++s) clear_agent(sim, s);
  sim.slot_high_water = kFirstSlot - 1;
  sim.run.n_agents = p.ini_n_agents;  // the first population, created next
}

}  // namespace kivra
