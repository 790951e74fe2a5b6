#pragma once
// The latency of one step of the random source: a chain of dependent draws,
// each draw's bound taken from the draw before, so that no two draws overlap.

#include <time.h>

#include <algorithm>
#include <cstdint>

#include "engine/random_source.h"

namespace kivra::bench {

// Nanoseconds of this thread's processor time.
inline double thread_cpu_ns() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e9 + t.tv_nsec;
}

// One link of the chain; the benchmark of the latency times the same link.
inline int dependent_draw(RandomSource& rng, int n) { return 1000 + rng.random_int(n); }

// Nanoseconds per draw of such a chain, by the thread's processor time: the
// median of five chains of ten million draws.
inline double draw_latency_ns() {
  constexpr int kChains = 5, kDraws = 10'000'000;
  double ns[kChains];
  for (double& t : ns) {
    RandomSource rng;
    rng.state = 12345;
    int n = 1000;
    const double start = thread_cpu_ns();
    for (int i = 0; i < kDraws; ++i) n = dependent_draw(rng, n);
    t = (thread_cpu_ns() - start) / kDraws;
    // Keeps the chain from being optimised away.
    asm volatile("" : : "r"(n));
  }
  std::sort(ns, ns + kChains);
  return ns[kChains / 2];
}

}  // namespace kivra::bench
