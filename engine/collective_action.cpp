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
// it; the counts are taken once from the very expression of the test. The
// score is the onlooker's vengefulness count (0..10), doubled towards
// strangers and distant relatives, so the counts are kept by that count, one
// table for each factor.
struct PunishmentThresholds {
  int16_t doubled[kLoci + 1] = {};  // towards strangers and distant relatives
  int16_t single[kLoci + 1] = {};   // towards close relatives
  PunishmentThresholds() {
    for (int r = 0; r < 1000; ++r)
      for (int count = 0; count <= kLoci; ++count) {
        if (std::rint(r / 50.0) < 2 * count) ++doubled[count];
        if (std::rint(r / 50.0) < count) ++single[count];
      }
  }
};

const PunishmentThresholds kPunishmentThresholds;

constexpr int kOnlookerRoom = (2 * kMaxReach + 1) * (2 * kMaxReach + 1);

// Gathers the slots of the agents within the range of vision of an act at the
// actor's cell, in the order of neighbourhood(); an agent on a cell listed
// twice is listed twice. About half the cells of a crowded world are empty,
// which no branch predictor can guess, so every cell is written and only the
// occupied ones are counted. The grid does not change while the norms are
// applied, so the list holds for the whole step.
int gather_onlookers(const Simulation& sim, const TAgent& actor, int32_t (&onlookers)[kOnlookerRoom]) {
  int32_t* next = onlookers;  // a pointer, which the stores to the list cannot alias
  for_each_cell_within(sim.params, actor.x, actor.y, sim.params.v_vr, [&](int cx, int cy) {
    const int32_t o = sim.world[cx][cy];
    *next = o;
    next += o > 1;
  });
  return static_cast<int>(next - onlookers);
}

// On a torus narrower or lower than the range of vision some cells are listed
// twice, and an agent can be among its own onlookers.
bool onlookers_may_repeat(const TSimParams& p) {
  const int span = 2 * p.v_vr + 1;
  return !p.flat && (span > p.w_width || span > p.w_height);
}

void charge(TAgent& agent, int amount) { agent.wealth = static_cast<float>(double(agent.wealth) - amount); }

// o punishes t: t pays the punishment, o the cost of enforcing it.
void punish(Simulation& sim, int t, int o) {
  charge(sim.agents[t], sim.params.punishment);
  charge(sim.agents[o], sim.params.enf_c);
}

// How many of the 1000 draws of the test make o punish t.
inline int punishment_threshold(const Simulation& sim, int t, int o) {
  const TAgent& onlooker = sim.agents[o];
  if (!sim.params.recognize_rel) return kPunishmentThresholds.doubled[trait_count(onlooker, veng_str)];
  switch (relatedness(sim, t, o)) {
    case close_relatives: return kPunishmentThresholds.single[trait_count(onlooker, veng_rel)];
    case distant_relatives: return kPunishmentThresholds.doubled[trait_count(onlooker, veng_rel)];
    case strangers: break;
  }
  return kPunishmentThresholds.doubled[trait_count(onlooker, veng_str)];
}

}  // namespace

bool punishes(Simulation& sim, int t, int o) {
  const int threshold = punishment_threshold(sim, t, o);
  return sim.rng.random_int(1000) < threshold;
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
  int32_t onlookers[kOnlookerRoom];
  const int n = gather_onlookers(sim, sim.agents[defector], onlookers);
  for (int k = 0; k < n; ++k) {
    const int o = onlookers[k];
    if (punishes(sim, defector, o))
      punish(sim, defector, o);
    else if (sim.params.metanorms)
      apply_metanorms(sim, o);
  }
}

void apply_metanorms(Simulation& sim, int non_punisher) {
  int32_t onlookers[kOnlookerRoom];
  const int n = gather_onlookers(sim, sim.agents[non_punisher], onlookers);
  if (onlookers_may_repeat(sim.params)) {
    for (int k = 0; k < n; ++k)
      if (punishes(sim, non_punisher, onlookers[k])) punish(sim, non_punisher, onlookers[k]);
    return;
  }
  // Every onlooker is another agent, met once. Each pays its enforcement cost
  // as it decides (a cost of 0 leaves a wealth exactly as it was, so no branch
  // guesses the coin), and the non-punisher then pays its punishments one
  // after the other: the same roundings in the same order as paying each at once.
  // The cost is looked up by the coin rather than chosen, so that the
  // compiler keeps the loop free of a branch on it.
  const double enforcement[2] = {0.0, double(sim.params.enf_c)};
  int punished = 0;
  for (int k = 0; k < n; ++k) {
    TAgent& onlooker = sim.agents[onlookers[k]];
    const int hit = punishes(sim, non_punisher, onlookers[k]) ? 1 : 0;
    onlooker.wealth = static_cast<float>(double(onlooker.wealth) - enforcement[hit]);
    punished += hit;
  }
  for (int i = 0; i < punished; ++i) charge(sim.agents[non_punisher], sim.params.punishment);
}

void share_society_wealth(Simulation& sim) {
  const int n = sim.run.n_agents;
  const float per_capita = n > 0 ? static_cast<float>(double(sim.society_wealth) / n) : 0.0f;
  sim.society_wealth = 0;
  for_each_live_agent(sim, [&](int s) {
    const int r = sim.rng.random_int(1000);
    TAgent& agent = sim.agents[s];
    agent.wealth = static_cast<float>(double(agent.wealth) + double(per_capita) * (0.95 + r / 10000.0));
  });
}

}  // namespace kivra
