#include "engine/collective_action.h"

#include <cmath>

#include "engine/agent_table.h"
#include "engine/kinship.h"
#include "engine/neighbourhood.h"

namespace kivra {

namespace {

// The punishment test draws r = random_int(1000) and punishes when
// rint(r / 50.0) < score. That rounded value never falls as r grows, so for
// each score the test is r < the number of draws whose rounded value lies below
// it; the counts are taken once from the very expression of the test.
struct PunishmentThresholds {
  static constexpr int kScores = 22;  // scores 0..20, and 21 for any higher one
  int16_t draws_below[kScores] = {};
  PunishmentThresholds() {
    for (int r = 0; r < 1000; ++r)
      for (int score = 0; score < kScores; ++score)
        if (std::rint(r / 50.0) < score) ++draws_below[score];
  }
  int of(int score) const { return draws_below[score < 0 ? 0 : score >= kScores ? kScores - 1 : score]; }
};

const PunishmentThresholds kPunishmentThresholds;

// The agents within the range of vision of an act at the actor's cell, in the
// order of neighbourhood(); an agent on a cell listed twice is met twice. The
// grid does not change while the norms are applied, so the cells are read as
// they are met.
template <class Visit>
void for_each_onlooker(const Simulation& sim, const TAgent& actor, Visit&& visit) {
  for_each_cell_within(sim.params, actor.x, actor.y, sim.params.v_vr, [&](int cx, int cy) {
    const int o = sim.world[cx][cy];
    if (o > 1) visit(o);
  });
}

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
  return sim.rng.random_int(1000) < kPunishmentThresholds.of(score);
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
  // A cell listed twice on a small torus is two onlookers, and the defector's
  // own cell may be among them.
  for_each_onlooker(sim, sim.agents[defector], [&](int o) {
    if (punishes(sim, defector, o))
      punish(sim, defector, o);
    else if (sim.params.metanorms)
      apply_metanorms(sim, o);
  });
}

void apply_metanorms(Simulation& sim, int non_punisher) {
  for_each_onlooker(sim, sim.agents[non_punisher], [&](int o) {
    if (punishes(sim, non_punisher, o)) punish(sim, non_punisher, o);
  });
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
