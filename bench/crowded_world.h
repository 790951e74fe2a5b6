#pragma once
// The crowded world of the benchmarks: a 100 x 100 torus with 4545 agents
// (the most the options allow on that world), both games, norms and
// metanorms, vision 2, intentional moves, other values at their defaults,
// seed 2026. The benchmarks measure the same cycles 51..150 of that run, so
// that versions of the engine can be compared cycle for cycle.

#include <memory>

#include "engine/cycle_driver.h"
#include "engine/first_population.h"
#include "engine/run_start.h"
#include "engine/simulation.h"

namespace kivra::bench {

constexpr int kWarmUpCycles = 50;
constexpr int kMeasuredCycles = 100;

// Started, its first population made, no cycle played yet.
inline std::unique_ptr<Simulation> crowded_world() {
  auto sim = make_simulation();
  TSimParams& p = sim->params;
  p.w_width = p.w_height = 100;
  p.ini_n_agents = 4545;
  sim->run.malthus_limit = 5000;  // rint(50 % of 10000 cells)
  p.norms = p.metanorms = true;
  p.v_vr = 2;
  p.intentional = true;
  p.move_rand = false;
  p.show_world = false;
  p.show_history = p.show_news = p.play_sound = false;
  p.n_cycles = 1 << 30;
  p.choose_seed = true;
  p.seed = 2026;
  start_run(*sim);
  create_first_population(*sim);
  return sim;
}

// Plays the next n cycles; false if the population died out.
inline bool play_cycles(Simulation& sim, int n) {
  for (int k = 0; k < n; ++k) {
    ++sim.cycle;
    if (play_cycle(sim) != CycleEnd::go_on) return false;
  }
  return true;
}

// The crowded world after its warm-up cycles: the measured cycles come next.
inline std::unique_ptr<Simulation> warmed_up_crowded_world() {
  auto sim = crowded_world();
  play_cycles(*sim, kWarmUpCycles);
  return sim;
}

}  // namespace kivra::bench
