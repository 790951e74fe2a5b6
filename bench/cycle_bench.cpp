// One cycle of the crowded 100 x 100 world (bench/crowded_world.h): the same
// cycles 51..150 of the same seeded run in every repetition, so that versions
// of the engine can be compared cycle for cycle.
//
// ns_per_draw is the cycle's processor time per random draw. A run's draws
// form one dependent chain, so the latency of one draw is the floor of a
// cycle's time per draw; latencies_per_draw divides the first by the second,
// measured in the same process right after the cycles (bench/draw_latency.h),
// and says how many draws' worth of time a cycle spends per draw.

#include <benchmark/benchmark.h>

#include "bench/crowded_world.h"
#include "bench/draw_latency.h"
#include "engine/cycle_driver.h"
#include "engine/simulation.h"

namespace {

using namespace kivra::bench;

void BM_CrowdedCycle(benchmark::State& state) {
  auto sim = warmed_up_crowded_world();
  const uint64_t draws_before = sim->rng.draw_count;
  int64_t turns = 0;
  const double cpu_start = thread_cpu_ns();
  for (auto _ : state) {
    ++sim->cycle;
    turns += sim->run.n_agents;
    if (kivra::play_cycle(*sim) != kivra::CycleEnd::go_on) state.SkipWithError("the population died out");
  }
  const double cpu_ns = thread_cpu_ns() - cpu_start;
  const double draws = static_cast<double>(sim->rng.draw_count - draws_before);
  const double cycles = static_cast<double>(state.iterations());
  state.counters["agents"] = sim->run.n_agents;
  state.counters["draws_per_cycle"] = draws / cycles;
  state.counters["ns_per_turn"] = cpu_ns / static_cast<double>(turns);
  state.counters["ns_per_draw"] = cpu_ns / draws;
  const double latency = draw_latency_ns();
  state.counters["draw_latency_ns"] = latency;
  state.counters["latencies_per_draw"] = cpu_ns / draws / latency;
}
BENCHMARK(BM_CrowdedCycle)->Unit(benchmark::kMillisecond)->Iterations(kMeasuredCycles);

}  // namespace
