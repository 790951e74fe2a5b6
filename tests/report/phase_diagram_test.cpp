/*
 * Tests PhaseDiagram, which places each run in a cell by two keys, one per PhaseAxis. Each cell
 * keeps the run count, the mean outcome and the share of runs at or above a threshold. An axis
 * comes either from a list of values, deduplicated and sorted, or from an even range on a linear
 * or log scale. A key value off the axis, or an outcome without a number, is counted in no cell. A
 * cell that received no run reports NaN for its mean and share.
 */
#include "report/phase_diagram.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/batch/report/replicate_statistics.h"

namespace kivra::report {
namespace {

constexpr double kNone = batch::kNoNumber;

TEST(PhaseDiagram, AGridsKeysGiveOneColumnPerValueWithTheMeanAndShareOfItsRuns) {
  // pd.DC = 4, 8, 12 against ca.metanorms = 0, 1; two replicates each.
  PhaseDiagram d(PhaseAxis::of_values({8, 4, 12, 4}), PhaseAxis::of_values({0, 1}), 0.5);
  // The repeated 4 collapses, leaving three columns in ascending order 4, 8, 12, as the expected
  // means show.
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
  // Cell (1,1) has one run because its kNone outcome is skipped. Cell (2,0) averages 0.1 and 0.3
  // to 0.2, and neither reaches 0.5, so its share is 0.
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
  // From 0.001 to 0.1 in two bins, the log10 range is -3 to -1, so the first bin ends at 10^-2.
  EXPECT_NEAR(log.upper(0), 0.01, 1e-15);  // bins of equal width on the log scale
  EXPECT_EQ(log.column_of(0.005), 0u);
  EXPECT_EQ(log.column_of(0.02), 1u);

  PhaseDiagram d(linear, log, 0.5);
  d.add(2.5, 0.002, 0.9);
  d.add(3.5, 0.009, 0.1);
  EXPECT_EQ(d.cell(0, 0).runs, 2u);
  EXPECT_DOUBLE_EQ(d.cell(0, 0).mean, 0.5);
  EXPECT_DOUBLE_EQ(d.cell(0, 0).share_at_or_above, 0.5);
  // Cell (4,1) received no run, so both of its numbers are NaN rather than zero.
  EXPECT_EQ(d.cell(4, 1).runs, 0u);
  EXPECT_TRUE(std::isnan(d.cell(4, 1).mean) && std::isnan(d.cell(4, 1).share_at_or_above));
}

}  // namespace
}  // namespace kivra::report
