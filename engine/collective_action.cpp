#include "engine/collective_action.h"

#include <cmath>
#include <cstring>

#include "engine/agent_table.h"
#include "engine/kinship.h"
#include "engine/neighbourhood.h"

namespace kivra {

namespace {

void charge(TAgent& agent, int amount) { agent.wealth = static_cast<float>(double(agent.wealth) - amount); }

// o punishes t: t pays the punishment, o the cost of enforcing it.
void punish(Simulation& sim, int t, int o) {
  charge(sim.agents[t], sim.params.punishment);
  charge(sim.agents[o], sim.params.enf_c);
}

}  // namespace

int punishment_score(const Simulation& sim, int t, int o) {
  const TAgent& onlooker = sim.agents[o];
  if (!sim.params.recognize_rel) return 2 * trait_count(onlooker, veng_str);
  switch (relatedness(sim, t, o)) {
    case close_relatives: return trait_count(onlooker, veng_rel);
    case distant_relatives: return 2 * trait_count(onlooker, veng_rel);
    case strangers: break;
  }
  return 2 * trait_count(onlooker, veng_str);
}

bool punishes(Simulation& sim, int t, int o) {
  const int score = punishment_score(sim, t, o);
  const double d = std::rint(sim.rng.random_int(1000) / 50.0);
  return d < score;
}

void play_collective_action(Simulation& sim, int a) {
  const TSimParams& p = sim.params;
  ++sim.ca_games;
  const int bold = trait_count(sim.agents[a], bold_str);
  if (bold / 10.0 > sim.rng.random_real()) {
    if (p.norms) apply_norms(sim, a);
  } else {
    sim.society_wealth += p.socty_gain;
    charge(sim.agents[a], p.cost_coop);
    ++sim.ca_coop;
  }
}

void apply_norms(Simulation& sim, int defector) {
  const TAgent& a = sim.agents[defector];
  neighbourhood(sim, a.x, a.y, sim.params.v_vr);
  // The metanorms steps enumerate again into sim.neighbours; the defector's
  // onlookers are kept here. A cell listed twice on a small torus is two
  // onlookers, and the defector's own cell may be among them.
  Cell onlookers[kNeighbourRoom];
  const int n = sim.n_neighbours;
  std::memcpy(onlookers, sim.neighbours, sizeof(Cell) * static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    const int o = sim.world[onlookers[k].x][onlookers[k].y];
    if (o <= 1) continue;
    if (punishes(sim, defector, o))
      punish(sim, defector, o);
    else if (sim.params.metanorms)
      apply_metanorms(sim, o);
  }
}

void apply_metanorms(Simulation& sim, int non_punisher) {
  const TAgent& n = sim.agents[non_punisher];
  neighbourhood(sim, n.x, n.y, sim.params.v_vr);
  for (int k = 0; k < sim.n_neighbours; ++k) {
    const int o = sim.world[sim.neighbours[k].x][sim.neighbours[k].y];
    if (o > 1 && punishes(sim, non_punisher, o)) punish(sim, non_punisher, o);
  }
}

void share_society_wealth(Simulation& sim) {
  const int n = sim.params.n_agents;
  const float per_capita = n > 0 ? static_cast<float>(double(sim.society_wealth) / n) : 0.0f;
  sim.society_wealth = 0;
  for_each_live_agent(sim, [&](int s) {
    const int r = sim.rng.random_int(1000);
    TAgent& agent = sim.agents[s];
    agent.wealth = static_cast<float>(double(agent.wealth) + double(per_capita) * (0.95 + r / 10000.0));
  });
}

}  // namespace kivra
