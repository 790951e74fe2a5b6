#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kivra
