#include "app/batch/report/replicate_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/batch/report/outcome_charts.h"

namespace kivra::batch {
namespace {

constexpr double kTable = 5e-5;  // the hand values come from a printed t table of five digits

// Means, sample deviations and 95 % intervals worked out by hand:
//   {1, 2, 3, 4}: mean 2.5; squared deviations 2.25 + 0.25 + 0.25 + 2.25 = 5;
//     SD = sqrt(5 / 3) = 1.29099; t(0.975, 3) = 3.18245; half-width 3.18245 * 1.29099 / 2 = 2.05426.
//   {0.806, 0.790}: mean 0.798; SD = 0.016 / sqrt(2) = 0.0113137; t(0.975, 1) = 12.7062;
//     half-width 12.7062 * 0.0113137 / sqrt(2) = 0.101650.
//   {3, (empty), 5}: the empty field is no run's number: mean 4, SD sqrt(2) = 1.41421,
//     half-width 12.7062 * 1.41421 / sqrt(2) = 12.7062.
//   {0.5, 0.5, 0.5}: SD 0, the interval is the mean itself.
//   1e9 + {1, 2, 3}: mean 1e9 + 2, SD 1, t(0.975, 2) = 4.30265, half-width 4.30265 / sqrt(3) = 2.48414
//     (large values with a small spread keep their digits).
TEST(ReplicateStatistics, MeansDeviationsAndIntervalsAreThoseWorkedOutByHand) {
  struct Case {
    std::vector<double> values;
    std::size_t n;
    double mean, sd, half;
  } cases[] = {
      {{1, 2, 3, 4}, 4, 2.5, 1.29099, 2.05426},
      {{0.806, 0.790}, 2, 0.798, 0.0113137, 0.101650},
      {{3, kNoNumber, 5}, 2, 4, 1.41421, 12.7062},
      {{0.5, 0.5, 0.5}, 3, 0.5, 0, 0},
      {{1e9 + 1, 1e9 + 2, 1e9 + 3}, 3, 1e9 + 2, 1, 2.48414},
  };
  for (const Case& c : cases) {
    const ReplicateSpread s = spread_of(c.values);
    EXPECT_EQ(s.n, c.n);
    EXPECT_NEAR(s.mean, c.mean, 1e-9);
    EXPECT_NEAR(s.sd, c.sd, kTable);
    EXPECT_NEAR(s.ci_low, c.mean - c.half, kTable);
    EXPECT_NEAR(s.ci_high, c.mean + c.half, kTable);
  }
}

TEST(ReplicateStatistics, OneRunHasAMeanButNoDeviationAndNoRunHasNothing) {
  const ReplicateSpread one = spread_of({0.25});
  EXPECT_EQ(one.n, 1u);
  EXPECT_EQ(one.mean, 0.25);
  EXPECT_TRUE(std::isnan(one.sd) && std::isnan(one.ci_low) && std::isnan(one.ci_high));
  const ReplicateSpread none = spread_of({kNoNumber, kNoNumber});
  EXPECT_EQ(none.n, 0u);
  EXPECT_TRUE(std::isnan(none.mean));
}

TEST(ReplicateStatistics, TheFactorOfTheIntervalIsStudentsTQuantileOfAPrintedTable) {
  const struct {
    std::size_t df;
    double t;
  } table[] = {{1, 12.7062}, {2, 4.30265}, {4, 2.77645}, {9, 2.26216}, {29, 2.04523}, {1000, 1.96234}};
  for (const auto& row : table) EXPECT_NEAR(t_quantile_975(row.df), row.t, kTable) << row.df;
}

RunOutcomes outcome(std::size_t measure, double value) {
  RunOutcomes o;
  o.fill(kNoNumber);
  o[measure] = value;
  return o;
}

constexpr std::size_t kCooperation = 0;  // a share
constexpr std::size_t kWealth = 11;      // without bounds

// A hand-made sweep of keys A (numbers) and B (text), a few runs each, and the
// charts of its mean wealth against each key.
TEST(OutcomeCharts, PointsAreTheMeansAndIntervalsOfTheRunsAtEachValueOneLinePerValueOfTheOtherKey) {
  FolderResults r;
  r.keys = {{"a.A", {"1", "2"}}, {"b.B", {"x", "y"}}};
  auto run = [](double wealth) { return outcome(kWealth, wealth); };
  r.combinations = {{{0, 0}, 2, {run(0.2), run(0.4)}, 0, {}},
                    {{0, 1}, 2, {run(0.5)}, 0, {}},
                    {{1, 0}, 3, {run(0.6), run(0.8), run(1.0)}, 0, {}},
                    {{1, 1}, 1, {}, 0, {}}};
  r.in_summary[kWealth] = true;
  ASSERT_EQ(reported_outcomes(r), std::vector<std::size_t>{kWealth});
  const std::vector<ChartModel> charts = outcome_charts(r, kWealth);
  ASSERT_EQ(charts.size(), 2u);

  // Against A, a line for B = x and one for B = y.
  //   B = x, A = 1: {0.2, 0.4}: mean 0.3, SD 0.141421, half-width 12.7062 * 0.141421 / sqrt(2) = 1.27062.
  //   B = x, A = 2: {0.6, 0.8, 1.0}: mean 0.8, SD 0.2, half-width 4.30265 * 0.2 / sqrt(3) = 0.496827.
  //   B = y, A = 1: one run, 0.5; A = 2: no run, no point.
  const ChartModel& by_a = charts[0];
  EXPECT_EQ(by_a.x_column, "a.A");
  EXPECT_EQ(by_a.line_keys, std::vector<std::string>{"b.B"});
  ASSERT_EQ(by_a.lines.size(), 2u);
  EXPECT_EQ(by_a.lines[0].label, "b.B=x");
  ASSERT_EQ(by_a.lines[0].points.size(), 2u);
  const ChartPoint& p1 = by_a.lines[0].points[0];
  EXPECT_EQ(p1.x, 1);
  EXPECT_NEAR(p1.spread.mean, 0.3, 1e-12);
  EXPECT_NEAR(band_low(p1, by_a.band), 0.3 - 1.27062, kTable);
  EXPECT_NEAR(band_high(p1, by_a.band), 0.3 + 1.27062, kTable);
  const ChartPoint& p2 = by_a.lines[0].points[1];
  EXPECT_EQ(p2.x, 2);
  EXPECT_NEAR(p2.spread.mean, 0.8, 1e-12);
  EXPECT_NEAR(band_high(p2, by_a.band), 0.8 + 0.496827, kTable);
  ASSERT_EQ(by_a.lines[1].points.size(), 1u);
  EXPECT_EQ(by_a.lines[1].points[0].spread.n, 1u);
  EXPECT_TRUE(std::isnan(band_low(by_a.lines[1].points[0], by_a.band)));

  // Against B, whose values are text: they stand at 0 and 1 under their names.
  const ChartModel& by_b = charts[1];
  ASSERT_EQ(by_b.x_labels.size(), 2u);
  EXPECT_EQ(by_b.x_labels[1], (std::pair<double, std::string>{1, "y"}));
  ASSERT_EQ(by_b.lines.size(), 2u);
  EXPECT_EQ(by_b.lines[1].label, "a.A=2");
  EXPECT_NEAR(by_b.lines[1].points[0].spread.mean, 0.8, 1e-12);

  // The table keeps every combination, the one without runs too.
  const OutcomeTable t = outcome_table(r, kWealth);
  ASSERT_EQ(t.rows.size(), 4u);
  EXPECT_EQ(t.rows[3].key_values, (std::vector<std::string>{"2", "y"}));
  EXPECT_EQ(t.rows[3].spread.n, 0u);
}

// The same runs' cooperation, a share: every interval of the charts and the
// table within 0 to 1 (Student's t gave -0.971 to 1.571 at A = 1, B = x), and
// a point of one combination's runs has the interval of its table row.
TEST(OutcomeCharts, IntervalsOfSharesStayWithinZeroAndOneAndAgreeBetweenChartAndTable) {
  FolderResults r;
  r.seed = 100;
  r.keys = {{"a.A", {"1", "2"}}, {"b.B", {"x", "y"}}};
  auto run = [](double share) { return outcome(kCooperation, share); };
  r.combinations = {{{0, 0}, 2, {run(0.2), run(0.4)}, 0, {}},
                    {{0, 1}, 2, {run(0.5), run(0.9)}, 0, {}},
                    {{1, 0}, 3, {run(0.6), run(0.8), run(1.0)}, 0, {}},
                    {{1, 1}, 3, {run(0.0), run(0.05), run(0.0)}, 0, {}}};
  r.in_summary[kCooperation] = true;
  const OutcomeTable t = outcome_table(r, kCooperation);
  for (const ChartModel& chart : outcome_charts(r, kCooperation))
    for (const ChartLine& line : chart.lines)
      for (const ChartPoint& p : line.points) {
        SCOPED_TRACE(chart.x_column + "=" + std::to_string(p.x) + ", " + line.label);
        EXPECT_GE(band_low(p, chart.band), 0);
        EXPECT_LE(band_high(p, chart.band), 1);
        // This point's combination, and its row in the table.
        std::vector<std::string> values = {chart.x_column == "a.A" ? (p.x == 1 ? "1" : "2") : line.key_values[0],
                                           chart.x_column == "b.B" ? (p.x == 0 ? "x" : "y") : line.key_values[0]};
        const auto row = std::find_if(t.rows.begin(), t.rows.end(), [&](const auto& row) { return row.key_values == values; });
        ASSERT_NE(row, t.rows.end());
        EXPECT_EQ(band_low(p, chart.band), row->spread.ci_low);
        EXPECT_EQ(band_high(p, chart.band), row->spread.ci_high);
      }
  for (const OutcomeTable::Row& row : t.rows) EXPECT_TRUE(row.spread.ci_low >= 0 && row.spread.ci_high <= 1);
}

// More combinations of the other keys than a chart can show as lines: one
// line, the mean of every run at the value.
TEST(OutcomeCharts, TooManyCombinationsOfTheOtherKeysGiveOneLineOverAllRuns) {
  FolderResults r;
  r.keys = {{"a.K", {"0", "1"}}, {"a.L", {"0", "1", "2", "3", "4", "5", "6"}}};
  for (std::size_t k = 0; k < 2; ++k)
    for (std::size_t l = 0; l < 7; ++l)
      r.combinations.push_back({{k, l}, 1, {outcome(kWealth, static_cast<double>(10 * k + l))}, 0, {}});
  const std::vector<ChartModel> charts = outcome_charts(r, kWealth);
  // Against K the other key has 7 values: one line. At K = 0 the runs give
  // 0..6: mean 3, SD sqrt(28 / 6) = 2.16025, t(0.975, 6) = 2.44691,
  // half-width 2.44691 * 2.16025 / sqrt(7) = 1.99790; at K = 1, 10..16.
  ASSERT_EQ(charts[0].lines.size(), 1u);
  EXPECT_EQ(charts[0].lines[0].key_values, std::vector<std::string>{"all"});
  EXPECT_FALSE(charts[0].note.empty());
  const ChartPoint& p = charts[0].lines[0].points[1];
  EXPECT_EQ(p.spread.n, 7u);
  EXPECT_NEAR(p.spread.mean, 13, 1e-12);
  EXPECT_NEAR(band_low(p, Band::ci95), 13 - 1.99790, kTable);
  // Against L the other key has 2 values: two lines.
  EXPECT_EQ(charts[1].lines.size(), 2u);
  EXPECT_TRUE(charts[1].note.empty());
}

}  // namespace
}  // namespace kivra::batch
