// The crowded cycles of kivra-bench (bench/crowded_world.h) for a profiler:
// cycles 51..150 of the same seeded run, played inside play_measured_cycles
// so that the profiler can tell them from the warm-up. bench/cycle_profile.py
// runs it under perf and callgrind and sums the cost by operation.
//
//   kivra-cycle-profile [repeats]     the measured cycles of `repeats` worlds

#include <cstdio>
#include <cstdlib>

#include "bench/crowded_world.h"

namespace {

using namespace kivra::bench;

// Kept out of line: the profilers find the measured cycles under its name.
[[gnu::noinline]] bool play_measured_cycles(kivra::Simulation& sim) { return play_cycles(sim, kMeasuredCycles); }

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 1;
  for (int r = 0; r < repeats; ++r) {
    auto sim = warmed_up_crowded_world();
    if (!play_measured_cycles(*sim)) {
      std::fprintf(stderr, "kivra-cycle-profile: the population died out\n");
      return 1;
    }
  }
  return 0;
}
