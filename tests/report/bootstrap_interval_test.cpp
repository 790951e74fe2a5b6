#include "report/bootstrap_interval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kivra::report {
namespace {

// Intervals of numbers with bounds, from resamples of the runs: within the
// runs' own range (so never below 0 or above 1 for shares, where Student's t
// runs past both), around their mean, the same again from the same seed, and
// with few runs about as wide as Student's t, as a 95 % interval should be.
TEST(BootstrapInterval, StaysWithinTheRunsAndRepeatsWithItsSeed) {
  const std::vector<std::vector<double>> cases = {
      {0.2, 0.4},                        // Student's t: -0.971 to 1.571
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 1},    // one run of ten cooperates
      {0.95, 0.97, 1.0, 1.0, 0.99},      // near the top
      {0.806, batch::kNoNumber, 0.790, 0.801},  // an empty field is no run's number
      {0.5, 0.5, 0.5},
  };
  for (const std::vector<double>& values : cases) {
    const batch::ReplicateSpread t = batch::spread_of(values);
    const batch::ReplicateSpread b = bootstrap_spread_of(values, 7);
    double low = INFINITY, high = -INFINITY;
    for (double v : values)
      if (!std::isnan(v)) low = std::min(low, v), high = std::max(high, v);
    SCOPED_TRACE(::testing::PrintToString(values));
    EXPECT_EQ(b.n, t.n);
    EXPECT_EQ(b.mean, t.mean);
    EXPECT_EQ(b.sd, t.sd);
    EXPECT_LE(low, b.ci_low);
    EXPECT_LE(b.ci_low, b.mean);
    EXPECT_LE(b.mean, b.ci_high);
    EXPECT_LE(b.ci_high, high);
    const batch::ReplicateSpread again = bootstrap_spread_of(values, 7);
    EXPECT_EQ(again.ci_low, b.ci_low);
    EXPECT_EQ(again.ci_high, b.ci_high);
  }
  EXPECT_EQ(bootstrap_spread_of({0.5, 0.5, 0.5}, 7).ci_low, 0.5);
  EXPECT_TRUE(std::isnan(bootstrap_spread_of({0.25}, 7).ci_low)) << "no interval of one run";

  // Five runs 1..5: Student's t gives 3 -/+ 1.963. The plain percentile
  // interval of the resampled means would be about 3 -/+ 1.24; widened, the
  // interval comes near t's (its ends cannot pass the resamples' own).
  const batch::ReplicateSpread five = bootstrap_spread_of({1, 2, 3, 4, 5}, 11);
  EXPECT_GT(five.ci_high - five.ci_low, 0.8 * (2 * 1.963));
  EXPECT_LT(five.ci_high - five.ci_low, 2 * 1.963);
  // Another seed, other resamples: an interval a little different, no more.
  const std::vector<double> eight = {0.11, 0.23, 0.31, 0.42, 0.55, 0.61, 0.74, 0.86};
  const batch::ReplicateSpread one = bootstrap_spread_of(eight, 11), other = bootstrap_spread_of(eight, 12);
  EXPECT_TRUE(one.ci_low != other.ci_low || one.ci_high != other.ci_high);
  EXPECT_NEAR(one.ci_low, other.ci_low, 0.02);
  EXPECT_NEAR(one.ci_high, other.ci_high, 0.02);
}

}  // namespace
}  // namespace kivra::report
