#include <gtest/gtest.h>

#include <vector>

#include "engine/random_source.h"

namespace kivra {
namespace {

// Expected values computed by hand from state * 134775813 + 1 (mod 2^32).
TEST(RandomSource, AdvancesTheLinearCongruentialState) {
  RandomSource rng;
  rng.state = 1;
  rng.random_real();
  EXPECT_EQ(rng.state, 134775814u);
  rng.random_real();
  EXPECT_EQ(rng.state, 3698175007u);
  rng.random_real();
  EXPECT_EQ(rng.state, 870078620u);
  EXPECT_EQ(rng.draw_count, 3u);
}

TEST(RandomSource, IntegerIsTheHighHalfOfTheProductAndRealIsStateOverTwoToThe32) {
  RandomSource rng;
  rng.state = 1;
  EXPECT_EQ(rng.random_int(100), 3);  // (100 * 134775814) >> 32
  EXPECT_DOUBLE_EQ(rng.random_real(), 3698175007.0 / 4294967296.0);
}

TEST(RandomSource, GaussUsesThePolarMethodWithUBeforeV) {
  RandomSource rng;
  rng.state = 42;
  // Computed independently with the same polar method in double precision.
  EXPECT_NEAR(rng.random_gauss(10.0, 2.0), 9.269817760801233, 1e-12);
  EXPECT_EQ(rng.state, 3768653856u);
}

TEST(RandomSource, GaussWithZeroDeviationIsTheMean) {
  RandomSource rng;
  rng.state = 7;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(rng.random_gauss(25.0, 0.0), 25.0);
}

TEST(RandomSource, IntegerStaysInRange) {
  RandomSource rng;
  rng.state = 99;
  for (int i = 0; i < 10000; ++i) {
    const int v = rng.random_int(101);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 100);
  }
}

// The punishment test compares the state with a bound worked out ahead
// instead of drawing random_int: the two must agree at every state, most of
// all at the states beside each bound.
TEST(RandomSource, ADrawBelowABoundIsAnIntegerDrawBelowItsCount) {
  for (int n : {1, 2, 7, 101, 1000, 2147483647}) {
    for (int k : {0, 1, n / 3, n / 2, n - 1, n}) {
      const uint64_t bound = RandomSource::bound_below(n, k);
      std::vector<uint32_t> states;
      for (uint64_t s : {bound - 2, bound - 1, bound, bound + 1})
        if (s <= 0xFFFFFFFFu) states.push_back(static_cast<uint32_t>(s));
      for (uint32_t s = 12345, i = 0; i < 1000; ++i) states.push_back(s = s * 2891336453u + 7u);
      for (uint32_t next : states) {
        RandomSource by_int, by_bound;
        // The state before `next`: 3645876429 is the inverse of 134775813 modulo 2^32.
        by_int.state = by_bound.state = (next - 1u) * 3645876429u;
        ASSERT_EQ(by_int.random_int(n) < k, by_bound.draw_below(bound)) << "n " << n << ", k " << k << ", state " << next;
        ASSERT_EQ(by_int.state, next);
        ASSERT_EQ(by_bound.state, next);
        ASSERT_EQ(by_bound.draw_count, 1u);
      }
    }
  }
}

}  // namespace
}  // namespace kivra
