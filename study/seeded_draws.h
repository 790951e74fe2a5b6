#pragma once
// The random draws a study makes from its seed: the strata of a latin
// hypercube, the resamples of a report's bootstrap. The generator and every
// step from its output to a number are fixed here, not left to the standard
// library's distributions (which differ between libraries), so the same
// seed gives the same study and the same report on any build.

#include <cstddef>
#include <cstdint>
#include <random>

namespace kivra::study {

// What the draws are for: each purpose has its own stream of one seed.
enum class DrawPurpose : uint64_t { latin_hypercube = 1, bootstrap = 2 };

class SeededDraws {
 public:
  SeededDraws(uint32_t seed, DrawPurpose purpose)
      : engine_(static_cast<uint64_t>(purpose) << 32 | seed) {}

  // A real in [0, 1) from the top 53 bits of one output.
  double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

  // An integer from 0 to n - 1, each as likely (n >= 1).
  std::size_t below(std::size_t n) {
    const uint64_t span = n;
    const uint64_t unbiased = UINT64_MAX - UINT64_MAX % span;  // outputs at or above it are drawn again
    uint64_t x;
    do x = engine_();
    while (x >= unbiased);
    return static_cast<std::size_t>(x % span);
  }

 private:
  std::mt19937_64 engine_;  // its outputs are fixed by the C++ standard
};

}  // namespace kivra::study
