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
// it; the counts are taken once from the very expression of the test, and each
// becomes the bound on the generator's state under which the draw falls below
// it (RandomSource::bound_below). The score is the onlooker's vengefulness
// count (0..10), doubled towards strangers and distant relatives, so the
// bounds are kept by that count, one table for each factor.
struct PunishmentBounds {
  uint64_t doubled[kLoci + 1] = {};  // towards strangers and distant relatives
  uint64_t single[kLoci + 1] = {};   // towards close relatives
  PunishmentBounds() {
    for (int count = 0; count <= kLoci; ++count) {
      int doubled_draws = 0, single_draws = 0;
      for (int r = 0; r < 1000; ++r) {
        if (std::rint(r / 50.0) < 2 * count) ++doubled_draws;
        if (std::rint(r / 50.0) < count) ++single_draws;
      }
      doubled[count] = RandomSource::bound_below(1000, doubled_draws);
      single[count] = RandomSource::bound_below(1000, single_draws);
    }
  }
};

const PunishmentBounds kPunishmentBounds;

constexpr int kOnlookerRoom = (2 * kMaxReach + 1) * (2 * kMaxReach + 1);
constexpr int kColumn = kMaxSide + 1;  // the distance between two columns of the grid

// The cells of the square of radius R around `centre`, a cell of the grid
// at least R cells from every edge, in the order of neighbourhood(): the
// columns x + R down to x - R, in each the rows y + R down to y - R, the centre
// left out. They lie at fixed distances from the centre in the grid's memory.
// About half the cells of a crowded world are empty, which no branch predictor
// can guess, so every cell is written and only the occupied ones are counted.
template <int R>
int32_t* gather_inside(const int32_t* centre, int32_t* next) {
  for (int a = R; a >= -R; --a)
    for (int b = R; b >= -R; --b) {
      if (a == 0 && b == 0) continue;
      const int32_t o = centre[a * kColumn + b];
      *next = o;
      next += o > 1;
    }
  return next;
}

// The same square on a torus, where its columns and rows may wrap: the
// wrapped column of each x + R .. x - R and row of each y + R .. y - R,
// centre at index R, every cell kept (a narrow torus lists some twice).
template <int R>
int32_t* gather_wrapped(const Simulation& sim, const int (&columns)[2 * R + 1], const int (&rows)[2 * R + 1],
                        int32_t* next) {
  for (int a = 0; a <= 2 * R; ++a)
    for (int b = 0; b <= 2 * R; ++b) {
      if (a == R && b == R) continue;
      const int32_t o = sim.world[columns[a]][rows[b]];
      *next = o;
      next += o > 1;
    }
  return next;
}

template <int R>
int32_t* gather_on_torus(const Simulation& sim, int x, int y, int32_t* next) {
  const TSimParams& p = sim.params;
  int columns[2 * R + 1], rows[2 * R + 1];
  for (int k = 0; k <= 2 * R; ++k) {
    columns[k] = along_axis(x + R - k, p.w_width, false);
    rows[k] = along_axis(y + R - k, p.w_height, false);
  }
  return gather_wrapped<R>(sim, columns, rows, next);
}

// Gathers the slots of the agents within the range of vision of an act at the
// actor's cell, in the order of neighbourhood(); an agent on a cell listed
// twice is listed twice. The grid does not change while the norms are
// applied, so the list holds for the whole step.
int gather_onlookers(const Simulation& sim, const TAgent& actor, int32_t (&onlookers)[kOnlookerRoom]) {
  const TSimParams& p = sim.params;
  const int x = actor.x, y = actor.y, r = p.v_vr;
  int32_t* next = onlookers;  // a pointer, which the stores to the list cannot alias
  if (r >= 1 && r <= 4 && x - r >= 1 && x + r <= p.w_width && y - r >= 1 && y + r <= p.w_height) {
    const int32_t* centre = &sim.world[0][0] + x * kColumn + y;
    switch (r) {
      case 1: next = gather_inside<1>(centre, next); break;
      case 2: next = gather_inside<2>(centre, next); break;
      case 3: next = gather_inside<3>(centre, next); break;
      case 4: next = gather_inside<4>(centre, next); break;
    }
    return static_cast<int>(next - onlookers);
  }
  if (!p.flat && r >= 1 && r <= 4) {
    switch (r) {
      case 1: next = gather_on_torus<1>(sim, x, y, next); break;
      case 2: next = gather_on_torus<2>(sim, x, y, next); break;
      case 3: next = gather_on_torus<3>(sim, x, y, next); break;
      case 4: next = gather_on_torus<4>(sim, x, y, next); break;
    }
    return static_cast<int>(next - onlookers);
  }
  for_each_cell_within(p, x, y, r, [&](int cx, int cy) {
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

// o punishes t: t pays the punishment, o the cost of enforcing it.
void punish(Simulation& sim, int t, int o) {
  add_to_wealth(sim.agents[t], -sim.params.punishment);
  add_to_wealth(sim.agents[o], -sim.params.enf_c);
}

// The bound on the state under which o's draw makes o punish t.
inline uint64_t punishment_bound(const Simulation& sim, int t, int o) {
  const TAgent& onlooker = sim.agents[o];
  if (!sim.params.recognize_rel) return kPunishmentBounds.doubled[trait_count(onlooker, veng_str)];
  switch (relatedness(sim, t, o)) {
    case close_relatives: return kPunishmentBounds.single[trait_count(onlooker, veng_rel)];
    case distant_relatives: return kPunishmentBounds.doubled[trait_count(onlooker, veng_rel)];
    case strangers: break;
  }
  return kPunishmentBounds.doubled[trait_count(onlooker, veng_str)];
}

}  // namespace

bool punishes(Simulation& sim, int t, int o) { return sim.rng.draw_below(punishment_bound(sim, t, o)); }

void play_collective_action(Simulation& sim, int a) {
  const TSimParams& p = sim.params;
  ++sim.ca_games;
  const int bold = trait_count(sim.agents[a], bold_str);
  if (bold / 10.0 > sim.rng.random_real()) {
    if (p.norms) apply_norms(sim, a);
  } else {
    sim.society_wealth += p.socty_gain;
    add_to_wealth(sim.agents[a], -p.cost_coop);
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
  // Every onlooker is another agent, met once, so the payments of different
  // agents need no order among them: each onlooker pays its enforcement cost
  // as it decides, and the non-punisher's wealth, kept aside meanwhile, pays
  // each punishment in turn, the same roundings in the same order as above.
  // The coin picks the amounts (0 where nobody pays; a wealth less 0 is that
  // wealth) instead of a branch, which would be guessed wrong as often as the
  // onlookers' vengefulness is middling. Amounts are added as floats, as
  // add_to_wealth says why.
  const float enforcement[2] = {0.0f, static_cast<float>(sim.params.enf_c)};
  const float punishment[2] = {0.0f, static_cast<float>(sim.params.punishment)};
  float wealth = sim.agents[non_punisher].wealth;
  for (int k = 0; k < n; ++k) {
    TAgent& onlooker = sim.agents[onlookers[k]];
    const int hit = sim.rng.draw_below(punishment_bound(sim, non_punisher, onlookers[k])) ? 1 : 0;
    onlooker.wealth -= enforcement[hit];
    wealth -= punishment[hit];
  }
  sim.agents[non_punisher].wealth = wealth;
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
