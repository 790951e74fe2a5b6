/*
 * Tests two helpers that sort replicate outcomes into regimes: a split at a threshold and a
 * fixed-width histogram. A run without a number (kNone) is counted in neither.
 */
#include "report/outcome_regimes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/batch/report/replicate_statistics.h"

namespace kivra::report {
namespace {

constexpr double kNone = batch::kNoNumber;

TEST(OutcomeRegimes, ReplicatesSplitAtTheThresholdWhichCountsAsAboveAndRunsWithoutANumberCountNowhere) {
  // Five of the six entries are numbers, and three of them reach the threshold, so the share is 3
  // / 5 = 0.6.
  const ThresholdSplit split = split_at({0.1, 0.5, 0.49999, 0.9, kNone, 0.75}, kDefaultRegimeThreshold);
  EXPECT_EQ(split.at_or_above, 3u);
  EXPECT_EQ(split.below, 2u);
  EXPECT_DOUBLE_EQ(split.share_at_or_above(), 0.6);
  EXPECT_TRUE(std::isnan(split_at({kNone}, 0.5).share_at_or_above()));
}

TEST(OutcomeRegimes, AHistogramCountsEveryRunInItsBinTheHighEndInTheLastAndStraysAtTheEnds) {
  // Ten bins of width 0.1: 0.0, 0.05 and the stray -0.2 fall into the first bin, while 0.999, 1.0
  // and the stray 1.4 fall into the last. That leaves 8 numbers out of 9 entries.
  const Histogram h = histogram_of({0.0, 0.05, 0.1, 0.55, 0.999, 1.0, kNone, -0.2, 1.4}, 0, 1, 10);
  EXPECT_EQ(h.counts, (std::vector<std::size_t>{3, 1, 0, 0, 0, 1, 0, 0, 0, 3}));
  EXPECT_EQ(h.numbers, 8u);
  // Two regimes show as two heaps.
  const Histogram two = histogram_of({0.05, 0.1, 0.12, 0.88, 0.9, 0.93, 0.95}, 0, 1, 5);
  EXPECT_EQ(two.counts, (std::vector<std::size_t>{3, 0, 0, 0, 4}));
}

}  // namespace
}  // namespace kivra::report
