#include "engine/first_population.h"

#include <algorithm>
#include <cmath>

#include "engine/agent_table.h"

namespace kivra {

int draw_rounded_gauss_in(Simulation& sim, double mean, double sd, long long lo, long long hi) {
  for (;;) {
    const double v = std::rint(sim.rng.random_gauss(mean, sd));
    if (v >= static_cast<double>(lo) && v <= static_cast<double>(hi)) return static_cast<int>(v);
  }
}

namespace {

// A random free cell: x then y drawn from 0..100 until they name a free cell
// of the world.
Cell draw_free_cell(Simulation& sim) {
  const TSimParams& p = sim.params;
  for (;;) {
    const int x = sim.rng.random_int(101);
    const int y = sim.rng.random_int(101);
    if (x >= 1 && x <= p.w_width && y >= 1 && y <= p.w_height && sim.world[x][y] == 0)
      return {static_cast<int16_t>(x), static_cast<int16_t>(y)};
  }
}

// Each locus: four draws, one per trait, each setting the locus in both rows.
void draw_founder_genes(Simulation& sim, TAgent& agent) {
  const TSimParams& p = sim.params;
  const struct {
    int percent;
    GeneRow rel, str;
  } traits[] = {{p.bold, bold_rel, bold_str}, {p.veng, veng_rel, veng_str},
                {p.grat, grat_rel, grat_str}, {p.remb, remb_rel, remb_str}};
  for (int locus = 0; locus < kLoci; ++locus) {
    for (const auto& t : traits) {
      const int q = sim.rng.random_int(100);
      if (t.percent > q) agent.genes.rows[t.rel][locus] = agent.genes.rows[t.str][locus] = 1;
    }
  }
}

}  // namespace

void create_first_population(Simulation& sim) {
  const TSimParams& p = sim.params;
  for (int i = 0; i < sim.run.n_agents; ++i) {
    const int32_t id = next_id(sim);
    const int slot = id + 1;  // the table is empty: founders fill slots in id order
    TAgent& agent = sim.agents[slot];

    const Cell cell = draw_free_cell(sim);
    sim.world[cell.x][cell.y] = slot;
    agent.x = cell.x;
    agent.y = cell.y;
    agent.id = id;
    set_surrogate_ancestors(agent);

    const int age = death_age_mean(p);
    int a;
    do a = sim.rng.random_int(age);
    while (a < 1 || a > age);
    agent.age = static_cast<int16_t>(a);

    const int r = draw_rounded_gauss_in(sim, p.repro_age, p.repro_std,
                                        std::max(1, p.repro_age - p.repro_std), p.repro_age + p.repro_std);
    agent.repro_age = static_cast<int16_t>(r);
    // Founders born past their reproduction age never reproduce, unless
    // every agent dies right after reproducing.
    agent.reproduced = p.die_after_repro ? false : a >= r;

    agent.death_age = static_cast<int16_t>(draw_rounded_gauss_in(sim, age, p.age_std, a + 1LL, age + p.age_std));

    clear_memory(agent);
    draw_founder_genes(sim, agent);
    compute_colors(sim, slot);
  }
  sim.frontend->first_population_created(sim);
  if (p.save_images) sim.frontend->world_picture_due(sim);
}

}  // namespace kivra
