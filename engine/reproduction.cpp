#include "engine/reproduction.h"

#include <cmath>
#include <utility>

#include "engine/agent_table.h"
#include "engine/ageing_and_death.h"
#include "engine/offspring.h"
#include "engine/cycle_statistics.h"

namespace kivra {

namespace {

// How far the population lies from its initial size: g grows with a larger
// population and raises the score needed for the most offspring; m grows with
// a smaller one and lowers the score below which fewest are born.
struct DensityFactors {
  float g, m;
  double low, high;
};

DensityFactors density_factors(const Simulation& sim) {
  const double n = sim.run.n_agents, ini = sim.params.ini_n_agents;
  DensityFactors f;
  f.g = static_cast<float>((n / ini) * (n / ini));
  f.m = static_cast<float>((ini / n) * (ini / n));
  f.low = -50.0 * f.m;
  f.high = 50.0 * f.g;
  return f;
}

// Ages every live agent and lists those due to reproduce with their scores.
int age_and_list_candidates(Simulation& sim) {
  int n = 0;
  for_each_live_agent(sim, [&](int s) {
    TAgent& a = sim.agents[s];
    a.age = static_cast<int16_t>(a.age + 1);
    if (a.age >= a.repro_age && !a.reproduced) sim.candidates[++n] = {s, fitness_score(sim, s)};
  });
  return n;
}

void parent_dies(Simulation& sim, int slot) {
  const TAgent& a = sim.agents[slot];
  remove_agent(sim, a.x, a.y);
  sim.run.n_agents = static_cast<int16_t>(sim.run.n_agents - 1);
}

void reproduce_in_pairs(Simulation& sim, int n, const DensityFactors& f) {
  const TSimParams& p = sim.params;
  sort_by_score(sim.candidates, 1, n);
  // Neighbours in the order of scores pair up; with an odd count the fittest
  // waits for the next cycle.
  for (int k = 1; 2 * k <= n; ++k) {
    const ReproCandidate lower = sim.candidates[2 * k - 1];
    const ReproCandidate higher = sim.candidates[2 * k];
    const double d = std::rint((lower.score + higher.score) / 2.0);
    int offspring;
    if (f.m >= 2.0f) offspring = 3;
    else if (d < f.low) offspring = 1;
    else if (d >= f.high) offspring = 3;
    else offspring = 2;
    for (int i = 0; i < offspring; ++i) create_offspring_sexual(sim, higher.slot, lower.slot);
    if (p.die_after_repro) {
      if (p.recognize_rel) {
        inherit_wealth(sim, lower.slot);
        inherit_wealth(sim, higher.slot);
      }
      parent_dies(sim, lower.slot);
      parent_dies(sim, higher.slot);
    } else {
      sim.agents[lower.slot].reproduced = true;
      sim.agents[higher.slot].reproduced = true;
    }
  }
}

void reproduce_alone(Simulation& sim, int n, const DensityFactors& f) {
  const TSimParams& p = sim.params;
  for (int k = 1; k <= n; ++k) {
    const ReproCandidate c = sim.candidates[k];
    int offspring;
    if (f.m >= 2.0f) offspring = 2;
    else if (c.score < f.low) offspring = 0;
    else if (c.score >= f.high) offspring = 2;
    else offspring = 1;
    for (int i = 0; i < offspring; ++i) create_offspring_asexual(sim, c.slot);
    // A parent without offspring has had its turn all the same.
    if (p.die_after_repro) {
      if (p.recognize_rel) inherit_wealth(sim, c.slot);
      parent_dies(sim, c.slot);
    } else {
      sim.agents[c.slot].reproduced = true;
    }
  }
}

}  // namespace

void reproduce(Simulation& sim) {
  // The list is complete before the first birth: newborns are no candidates.
  const int n = age_and_list_candidates(sim);
  const DensityFactors f = density_factors(sim);
  if (sim.params.sexual)
    reproduce_in_pairs(sim, n, f);
  else
    reproduce_alone(sim, n, f);
  sim.frontend->population_changed(sim);
}

void sort_by_score(ReproCandidate* list, int lo, int hi) {
  if (lo >= hi) return;
  const int32_t pivot = list[(lo + hi) / 2].score;
  int i = lo, j = hi;
  do {
    while (list[i].score < pivot) ++i;
    while (list[j].score > pivot) --j;
    if (i <= j) {
      std::swap(list[i], list[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) sort_by_score(list, lo, j);
  if (i < hi) sort_by_score(list, i, hi);
}

}  // namespace kivra
