#include "engine/user_edits.h"

#include <algorithm>

#include "engine/agent_table.h"
#include "engine/first_population.h"

namespace kivra {

void toggle_obstacle(Simulation& sim, int x, int y) {
  int32_t& cell = sim.world[x][y];
  if (cell == 0) {
    cell = 1;
    sim.frontend->cell_changed(sim, x, y);
  } else if (cell == 1) {
    cell = 0;
    sim.frontend->cell_changed(sim, x, y);
  }
}

void toggle_obstacle_outline(Simulation& sim, int x0, int y0, int x1, int y1) {
  const int xa = std::min(x0, x1), xb = std::max(x0, x1);
  const int ya = std::min(y0, y1), yb = std::max(y0, y1);
  // Each cell of the outline once: a one-row or one-column rectangle must not
  // toggle its cells twice.
  for (int x = xa; x <= xb; ++x) toggle_obstacle(sim, x, ya);
  if (yb != ya)
    for (int x = xa; x <= xb; ++x) toggle_obstacle(sim, x, yb);
  for (int y = ya + 1; y <= yb - 1; ++y) toggle_obstacle(sim, xa, y);
  if (xb != xa)
    for (int y = ya + 1; y <= yb - 1; ++y) toggle_obstacle(sim, xb, y);
}

namespace {

// Loci 1..v of both rows of one trait; nothing selected in the chooser counts as 0.
void set_both_rows(TAgent& agent, GeneRow strangers, GeneRow relatives, int v) {
  v = std::clamp(v, 0, kLoci);
  for (int i = 0; i < kLoci; ++i) {
    const uint8_t locus = i < v ? 1 : 0;
    agent.genes.rows[strangers][i] = locus;
    agent.genes.rows[relatives][i] = locus;
  }
}

}  // namespace

int place_new_agent(Simulation& sim, int x, int y, const ChosenTraits& traits) {
  if (sim.world[x][y] != 0) return 0;
  const int s = find_free_slot(sim);
  if (s == 0) return 0;
  TSimParams& p = sim.params;

  // Nothing of the slot's former owner may survive: every field is set anew.
  clear_agent(sim, s);
  TAgent& agent = sim.agents[s];
  sim.world[x][y] = s;
  agent.x = static_cast<int16_t>(x);
  agent.y = static_cast<int16_t>(y);
  agent.id = next_id(sim);
  set_surrogate_ancestors(agent);
  agent.age = 1;
  agent.reproduced = false;

  // As for a newborn.
  agent.repro_age = static_cast<int16_t>(
      draw_rounded_gauss_in(sim, p.repro_age, p.repro_std, std::max(2, p.repro_age - p.repro_std), p.repro_age + p.repro_std));
  // The death age lies above the agent's own reproduction age and at most
  // age + age_std. When a run that kills agents right after reproducing has
  // set age to repro_age, the drawn reproduction age can reach that upper
  // bound and no death age would fit; the lower bound then gives way to the
  // upper one, so the draw still ends (such an agent dies after reproducing
  // anyway, and never of age).
  const int age = death_age_mean(p);
  const long long highest = static_cast<long long>(age) + p.age_std;
  const long long lowest = std::min(agent.repro_age + 1LL, highest);
  agent.death_age = static_cast<int16_t>(draw_rounded_gauss_in(sim, age, p.age_std, lowest, highest));

  clear_memory(agent);
  agent.wealth = 0.0f;
  agent.n_pd_games = 0;

  set_both_rows(agent, bold_str, bold_rel, traits.boldness);
  set_both_rows(agent, veng_str, veng_rel, traits.vengefulness);
  set_both_rows(agent, grat_str, grat_rel, traits.gratefulness);
  set_both_rows(agent, remb_str, remb_rel, traits.remembrance);
  compute_colors(sim, s);
  sim.frontend->cell_changed(sim, x, y);
  sim.run.n_agents = static_cast<int16_t>(sim.run.n_agents + 1);
  return s;
}

}  // namespace kivra
