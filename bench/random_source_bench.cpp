// Latency of one step of the random source in a chain of dependent draws.

#include <benchmark/benchmark.h>

#include "bench/draw_latency.h"

static void BM_RandomDrawLatency(benchmark::State& state) {
  kivra::RandomSource rng;
  rng.state = 12345;
  int n = 1000;
  for (auto _ : state) {
    // Each draw's bound depends on the previous draw, so draws cannot overlap.
    n = kivra::bench::dependent_draw(rng, n);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_RandomDrawLatency);
