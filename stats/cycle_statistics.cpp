/*
 * At a cycle's end, keeps its game counts as the last cycle's and zeroes the running counters.
 */
#include "stats/cycle_statistics.h"

namespace kivra {

void end_of_cycle(Simulation& sim) {
  sim.last_pd_games = sim.pd_games;
  sim.last_ca_games = sim.ca_games;
  sim.pd_games = sim.pd_cc = sim.pd_dd = sim.ca_games = sim.ca_coop = 0;
}

int32_t fitness_score(const Simulation&, int) { return 0; }

}  // namespace kivra
