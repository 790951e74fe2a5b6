// One cycle of a crowded 100 x 100 torus: 4545 agents (the most the options
// allow on that world), both games, norms and metanorms, vision 2, intentional
// moves, other values at their defaults, measured after 50 warm-up cycles.
// Every repetition measures the same cycles 51..150 of the same seeded run, so
// versions of the engine can be compared cycle for cycle. ns_per_draw divided by
// BM_RandomDrawLatency says how many draws' worth of time a cycle costs beside
// the draws themselves.

#include <benchmark/benchmark.h>

#include "bench/crowded_world.h"
#include "engine/cycle_driver.h"
#include "engine/simulation.h"

namespace {

using kivra::bench::crowded_world;

void BM_CrowdedCycle(benchmark::State& state) {
  auto sim = crowded_world();
  for (int k = 1; k <= 50; ++k) {
    sim->cycle = k;
    kivra::play_cycle(*sim);
  }
  const uint64_t draws_before = sim->rng.draw_count;
  int64_t turns = 0;
  for (auto _ : state) {
    ++sim->cycle;
    turns += sim->run.n_agents;
    if (kivra::play_cycle(*sim) != kivra::CycleEnd::go_on) state.SkipWithError("the population died out");
  }
  const double cycles = static_cast<double>(state.iterations());
  state.counters["agents"] = sim->run.n_agents;
  state.counters["draws_per_cycle"] = static_cast<double>(sim->rng.draw_count - draws_before) / cycles;
  // turns * 1e-9 per second, inverted: nanoseconds per agent turn.
  state.counters["ns_per_turn"] = benchmark::Counter(static_cast<double>(turns) * 1e-9,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["ns_per_draw"] = benchmark::Counter(static_cast<double>(sim->rng.draw_count - draws_before) * 1e-9,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrowdedCycle)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
