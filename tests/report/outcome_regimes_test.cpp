#include "report/outcome_regimes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/batch/report/replicate_statistics.h"
#include "report/phase_diagram.h"
#include "report/trajectory_trend.h"

namespace kivra::report {
namespace {

constexpr double kNone = batch::kNoNumber;

TEST(OutcomeRegimes, ReplicatesSplitAtTheThresholdWhichCountsAsAboveAndRunsWithoutANumberCountNowhere) {
  const ThresholdSplit split = split_at({0.1, 0.5, 0.49999, 0.9, kNone, 0.75}, kDefaultRegimeThreshold);
  EXPECT_EQ(split.at_or_above, 3u);
  EXPECT_EQ(split.below, 2u);
  EXPECT_DOUBLE_EQ(split.share_at_or_above(), 0.6);
  EXPECT_TRUE(std::isnan(split_at({kNone}, 0.5).share_at_or_above()));
}

TEST(OutcomeRegimes, AHistogramCountsEveryRunInItsBinTheHighEndInTheLastAndStraysAtTheEnds) {
  const Histogram h = histogram_of({0.0, 0.05, 0.1, 0.55, 0.999, 1.0, kNone, -0.2, 1.4}, 0, 1, 10);
  EXPECT_EQ(h.counts, (std::vector<std::size_t>{3, 1, 0, 0, 0, 1, 0, 0, 0, 3}));
  EXPECT_EQ(h.numbers, 8u);
  // Two regimes show as two heaps.
  const Histogram two = histogram_of({0.05, 0.1, 0.12, 0.88, 0.9, 0.93, 0.95}, 0, 1, 5);
  EXPECT_EQ(two.counts, (std::vector<std::size_t>{3, 0, 0, 0, 4}));
}

TEST(PhaseDiagram, AGridsKeysGiveOneColumnPerValueWithTheMeanAndShareOfItsRuns) {
  // pd.DC = 4, 8, 12 against ca.metanorms = 0, 1; two replicates each.
  PhaseDiagram d(PhaseAxis::of_values({8, 4, 12, 4}), PhaseAxis::of_values({0, 1}), 0.5);
  ASSERT_EQ(d.x().size(), 3u);
  ASSERT_EQ(d.y().size(), 2u);
  const struct {
    double dc, metanorms, c1, c2;
  } runs[] = {{4, 0, 0.8, 0.6}, {8, 0, 0.2, 0.7}, {12, 0, 0.1, 0.3},
              {4, 1, 0.9, 0.9}, {8, 1, 0.4, kNone}, {12, 1, 0.5, 0.45}};
  for (const auto& r : runs) {
    d.add(r.dc, r.metanorms, r.c1);
    d.add(r.dc, r.metanorms, r.c2);
  }
  d.add(20, 0, 1.0);  // outside the axis: counted nowhere
  const struct {
    std::size_t column, row, runs;
    double mean, share;
  } expected[] = {{0, 0, 2, 0.7, 1.0}, {1, 0, 2, 0.45, 0.5}, {2, 0, 2, 0.2, 0.0},
                  {0, 1, 2, 0.9, 1.0}, {1, 1, 1, 0.4, 0.0}, {2, 1, 2, 0.475, 0.5}};
  for (const auto& e : expected) {
    const PhaseCell c = d.cell(e.column, e.row);
    EXPECT_EQ(c.runs, e.runs) << e.column << "," << e.row;
    EXPECT_NEAR(c.mean, e.mean, 1e-12) << e.column << "," << e.row;
    EXPECT_NEAR(c.share_at_or_above, e.share, 1e-12) << e.column << "," << e.row;
  }
}

TEST(PhaseDiagram, ASampledKeyIsBinnedEvenlyOnItsScaleAndAnEmptyCellHasNoNumbers) {
  const PhaseAxis linear = PhaseAxis::of_range(2, 12, 5, false);
  const PhaseAxis log = PhaseAxis::of_range(0.001, 0.1, 2, true);
  EXPECT_EQ(linear.column_of(2), 0u);
  EXPECT_EQ(linear.column_of(3.999), 0u);
  EXPECT_EQ(linear.column_of(4), 1u);
  EXPECT_EQ(linear.column_of(12), 4u);  // the high end belongs to the last bin
  EXPECT_FALSE(linear.column_of(1.9));
  EXPECT_FALSE(linear.column_of(kNone));
  EXPECT_NEAR(log.upper(0), 0.01, 1e-15);  // bins of equal width on the log scale
  EXPECT_EQ(log.column_of(0.005), 0u);
  EXPECT_EQ(log.column_of(0.02), 1u);

  PhaseDiagram d(linear, log, 0.5);
  d.add(2.5, 0.002, 0.9);
  d.add(3.5, 0.009, 0.1);
  EXPECT_EQ(d.cell(0, 0).runs, 2u);
  EXPECT_DOUBLE_EQ(d.cell(0, 0).mean, 0.5);
  EXPECT_DOUBLE_EQ(d.cell(0, 0).share_at_or_above, 0.5);
  EXPECT_EQ(d.cell(4, 1).runs, 0u);
  EXPECT_TRUE(std::isnan(d.cell(4, 1).mean) && std::isnan(d.cell(4, 1).share_at_or_above));
}

// A trajectory of `rows` rows: flat at 0.3 until `from`, then rising by `slope` a row.
double trajectory(std::size_t row, std::size_t from, double slope) {
  return 0.3 + (row > from ? slope * static_cast<double>(row - from) : 0.0);
}

TEST(TrajectoryTrend, TheChangeIsTheLinesRiseAcrossTheLastFifthOnly) {
  const struct {
    std::size_t rows, rising_from;
    double slope, change;
  } cases[] = {
      {1000, 0, 0.0, 0.0},        // flat
      {1000, 0, 1e-4, 0.0199},    // rising all along: the last 200 rows rise 199 steps
      {1000, 0, -1e-3, -0.199},   // falling
      {1000, 600, 1e-3, 0.199},   // a change before the last fifth does not count...
      // ...and one inside it does, as the line through it: rows 801..1000 as
      // x = 0..199 hold 0.001 t from x = 99 + t on; Sxx = 200 (200^2 - 1) / 12
      // = 666650, Sxy = 0.001 (sum of t^2 - t / 2 for t = 1..100) = 335.825,
      // so the line rises 199 * 335.825 / 666650 = 0.100246.
      {1000, 900, 1e-3, 0.100246},
      {7, 0, 0.01, 0.01},         // a short run still has its last two rows
  };
  for (const auto& c : cases) {
    LastFifthTrend trend(c.rows);
    for (std::size_t row = 1; row <= c.rows; ++row) trend.add(row, trajectory(row, c.rising_from, c.slope));
    EXPECT_NEAR(trend.change(), c.change, 1e-6) << c.rows << " " << c.rising_from;
  }
}

TEST(TrajectoryTrend, ARunIsStillChangingWhenItsChangeGoesBeyondTheThresholdEitherWay) {
  EXPECT_TRUE(still_changing(0.06, kDefaultTrendThreshold));
  EXPECT_TRUE(still_changing(-0.06, kDefaultTrendThreshold));
  EXPECT_FALSE(still_changing(0.05, kDefaultTrendThreshold));
  EXPECT_FALSE(still_changing(kNone, kDefaultTrendThreshold));
  // Rows without a number (a game the run did not play) give no trend.
  LastFifthTrend empty(100);
  for (std::size_t row = 1; row <= 100; ++row) empty.add(row, kNone);
  EXPECT_TRUE(std::isnan(empty.change()));
}

}  // namespace
}  // namespace kivra::report
