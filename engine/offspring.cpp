#include "engine/offspring.h"

#include <algorithm>

#include "engine/agent_table.h"
#include "engine/first_population.h"
#include "engine/neighbourhood.h"

namespace kivra {

namespace {

bool world_has_empty_cell(const Simulation& sim) {
  for (int x = 1; x <= sim.params.w_width; ++x)
    for (int y = 1; y <= sim.params.w_height; ++y)
      if (sim.world[x][y] == 0) return true;
  return false;
}

// Takes the lowest free slot for a newborn on the cell; every field is set
// afresh, so nothing of the slot's former owner survives.
int settle_newborn(Simulation& sim, const PlacedCell& cell) {
  const int c = find_free_slot(sim);
  if (c == 0) return 0;
  clear_agent(sim, c);
  sim.world[cell.x][cell.y] = c;
  sim.agents[c].x = static_cast<int16_t>(cell.x);
  sim.agents[c].y = static_cast<int16_t>(cell.y);
  return c;
}

}  // namespace

PlacedCell place_offspring(Simulation& sim, int x, int y) {
  const TSimParams& p = sim.params;
  const int maxd = std::min<int>(p.w_width, p.w_height) / 2 - 1;
  for (int d = 1; d <= maxd; ++d) {
    ring(sim, x, y, d);
    const int n = sim.n_neighbours;
    // The search starts at a random place of the ring and goes round it once.
    const int j = sim.rng.random_int(n);
    for (int k = 0; k < n; ++k) {
      const Cell cell = sim.neighbours[(j + k) % n];
      if (sim.world[cell.x][cell.y] == 0) return {true, cell.x, cell.y};
    }
  }
  // A full world would keep the random search below drawing for ever.
  if (!world_has_empty_cell(sim)) return {false, 0, 0};
  for (;;) {
    const int cx = sim.rng.random_int(101);
    const int cy = sim.rng.random_int(101);
    if (cx >= 1 && cx <= p.w_width && cy >= 1 && cy <= p.w_height && sim.world[cx][cy] == 0)
      return {true, cx, cy};
  }
}

int create_offspring_sexual(Simulation& sim, int a, int b) {
  const PlacedCell cell = place_offspring(sim, sim.agents[a].x, sim.agents[a].y);
  if (!cell.found) return 0;
  const int c = settle_newborn(sim, cell);
  if (c == 0) return 0;
  // Rows are taken whole; before each row the donor may change.
  int donor = a;
  for (int row = 0; row < kGeneRows; ++row) {
    if (sim.rng.random_int(101) > 50) donor = donor == a ? b : a;
    std::copy_n(sim.agents[donor].genes.rows[row], kLoci, sim.agents[c].genes.rows[row]);
  }
  mutate(sim, c);
  record_birth(sim, c, a, b);
  return c;
}

int create_offspring_asexual(Simulation& sim, int p) {
  const PlacedCell cell = place_offspring(sim, sim.agents[p].x, sim.agents[p].y);
  if (!cell.found) return 0;
  const int c = settle_newborn(sim, cell);
  if (c == 0) return 0;
  sim.agents[c].genes = sim.agents[p].genes;
  mutate(sim, c);
  record_birth(sim, c, p, p);
  return c;
}

void mutate(Simulation& sim, int slot) {
  TAgent& agent = sim.agents[slot];
  for (int row = 0; row < kGeneRows; ++row) {
    const float u = static_cast<float>(sim.rng.random_real());
    if (u >= sim.run.mutation_rate) continue;
    uint8_t* loci = agent.genes.rows[row];
    // 51 of the 101 values move the trait up, the others down; a trait
    // already at its bound stays there.
    const uint8_t from = sim.rng.random_int(101) <= 50 ? 0 : 1;
    uint8_t* locus = std::find(loci, loci + kLoci, from);
    if (locus != loci + kLoci) *locus = 1 - from;
  }
  compute_colors(sim, slot);
}

void record_birth(Simulation& sim, int c, int a, int b) {
  TSimParams& p = sim.params;
  TAgent& child = sim.agents[c];
  const TAgent& first = sim.agents[a];
  const TAgent& second = sim.agents[b];
  child.id = next_id(sim);
  child.p1 = first.id;
  child.p2 = second.id;
  child.gp1 = first.p1;
  child.gp2 = second.p1;
  child.gp3 = first.p2;
  child.gp4 = second.p2;
  child.age = 1;
  child.reproduced = false;
  child.repro_age = static_cast<int16_t>(
      draw_rounded_gauss_in(sim, p.repro_age, p.repro_std, std::max(2, p.repro_age - p.repro_std), p.repro_age + p.repro_std));
  // The death age is cut off above only.
  const int age = death_age_mean(p);
  child.death_age = static_cast<int16_t>(draw_rounded_gauss_in(sim, age, p.age_std, 2, age + p.age_std));
  child.n_pd_games = 0;
  child.wealth = 0.0f;
  clear_memory(child);
  sim.run.n_agents = static_cast<int16_t>(sim.run.n_agents + 1);
  sim.frontend->agent_born(sim, c);
}

}  // namespace kivra
