#pragma once
// The one random source of a simulation: a 32-bit linear congruential
// generator. A run started from the same state replays draw for draw, so the
// number and the order of draws are part of every algorithm that uses it.

#include <cstdint>

namespace kivra {

class RandomSource {
 public:
  uint32_t state = 0;
  uint64_t draw_count = 0;  // state advances since construction; read by benchmarks

  // A uniform integer in 0..n-1; n > 0.
  int random_int(int n) {
    advance();
    return static_cast<int>((static_cast<uint64_t>(static_cast<uint32_t>(n)) * state) >> 32);
  }

  // Whether random_int(n) would give less than k, for a caller that knows n
  // and k ahead. random_int(n) < k exactly when n * state < k * 2^32, that is
  // when state < ceil(k * 2^32 / n): the bound is worked out once
  // (bound_below), and each draw is then one comparison of the state.
  static uint64_t bound_below(int n, int k) {
    return ((static_cast<uint64_t>(k) << 32) + static_cast<uint64_t>(n) - 1) / static_cast<uint64_t>(n);
  }
  bool draw_below(uint64_t bound) {
    advance();
    return state < bound;
  }

  // A uniform real in [0, 1), exact in double.
  double random_real() {
    advance();
    return state / 4294967296.0;
  }

  // A normal draw by the polar method, u drawn before v. Callers round it.
  double random_gauss(double mean, double sd);

  // Seeds from the milliseconds since midnight (UTC) of the system clock.
  void randomize();

 private:
  void advance() {
    state = state * 134775813u + 1u;
    ++draw_count;
  }
};

}  // namespace kivra
