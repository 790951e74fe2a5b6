// The report's regimes over hand-made results: each point's runs split at
// the threshold, the runs still changing, the phase diagram's cells, as their
// CSV files give them; and what the strips of dots draw of a large study.

#include <gtest/gtest.h>

#include <QtCharts/QScatterSeries>
#include <cmath>
#include <sstream>

#include "report/chart_picture.h"
#include "report/regime_csv.h"
#include "report/regime_model.h"
#include "report/strip_picture.h"
#include "csv_rows.h"
#include "drawing/offscreen_drawing.h"

namespace kivra::batch {
namespace {

constexpr std::size_t kCooperation = 0;  // C_in_CA, a share
constexpr double kNone = kNoNumber;

std::vector<std::vector<std::string>> rows_of(const std::string& csv) { return testing::csv_rows_of(csv); }

double number(const std::string& field) { return testing::csv_number(field); }

// A point's runs: their cooperation and their trend over the last fifth.
ReportCombination point(std::vector<std::size_t> value, const std::vector<double>& cooperation,
                        const std::vector<double>& change) {
  ReportCombination c;
  c.value = std::move(value);
  for (std::size_t i = 0; i < cooperation.size(); ++i) {
    RunOutcomes o;
    o.fill(kNone);
    o[kCooperation] = cooperation[i];
    c.runs.push_back(o);
    c.run_numbers.push_back(i);
  }
  c.last_fifth_change = change;
  c.planned = cooperation.size();
  return c;
}

// Keys K (numbers, given out of order) and L (text); the runs of each point
// by hand, at threshold 0.5 and trend threshold 0.05:
//   K=2, L=x: 0.2 0.6 0.5 -> 2 at or above (0.5 counts), 1 below; trends 0.01, -0.2, none -> 2 with a trend, 1 beyond
//   K=2, L=y: 0.9 (none)  -> 1 run, 1 at or above; no trend
//   K=1, L=x: 0.1 0.3     -> 0 and 2; trends 0.06, 0.051 -> both beyond
//   K=1, L=y: 0.5         -> 1 and 0; trend 0.05 -> not beyond (a change must pass the threshold)
FolderResults hand_made() {
  FolderResults r;
  r.keys = {{"a.K", {"2", "1"}}, {"a.L", {"x", "y"}}};
  r.combinations = {point({0, 0}, {0.2, 0.6, 0.5}, {0.01, -0.2, kNone}), point({0, 1}, {0.9, kNone}, {kNone, kNone}),
                    point({1, 0}, {0.1, 0.3}, {0.06, 0.051}), point({1, 1}, {0.5}, {0.05})};
  r.in_summary[kCooperation] = true;
  return r;
}

TEST(RegimeModel, EachPointsRunsAreSplitAtTheThresholdAndCountedStillChangingAsWorkedOutByHand) {
  RegimeChoices choices;  // cooperation in the Collective Action game at 0.5; a share's trend threshold, 0.05
  const RegimeTable t = regime_table(hand_made(), choices);
  ASSERT_TRUE(t.trend_threshold);
  EXPECT_EQ(*t.trend_threshold, 0.05);
  EXPECT_EQ(t.name, "regimes_C_in_CA");
  const auto rows = rows_of(csv_of_regimes(t));
  const std::vector<std::vector<std::string>> expected = {
      {"a.K", "a.L", "runs", "at_or_above", "below", "share_at_or_above", "runs_with_trend", "still_changing"},
      {"2", "x", "3", "2", "1", "0.6666666666666666", "2", "1"},
      {"2", "y", "1", "1", "0", "1", "0", "0"},
      {"1", "x", "2", "0", "2", "0", "2", "2"},
      {"1", "y", "1", "1", "0", "1", "1", "0"},
  };
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(t.with_trend, 5u);
  EXPECT_EQ(t.still_changing, 3u);

  // The trend threshold given, and one on a trait's scale; none of its own on wealth.
  choices.trend_threshold = 0.055;
  EXPECT_EQ(regime_table(hand_made(), choices).still_changing, 2u);  // 0.06 and -0.2
  EXPECT_EQ(trend_threshold_of({3, 5, std::nullopt}), 0.5);
  EXPECT_FALSE(trend_threshold_of({11, 0, std::nullopt}));
}

// The phase diagram's cells: the columns in the order of K's values as
// numbers (1 before 2), L's as given; each cell's mean and share by hand.
TEST(RegimeModel, ThePhaseDiagramOfTwoKeysHoldsEachCellsMeanAndShareAsWorkedOutByHand) {
  const std::vector<PhaseChart> charts = phase_charts(hand_made(), RegimeChoices{});
  ASSERT_EQ(charts.size(), 1u);
  EXPECT_EQ(charts[0].name, "phase_C_in_CA_a.K_a.L");
  const auto rows = rows_of(csv_of_phase(charts[0]));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"a.K", "a.L", "runs", "mean", "share_at_or_above"}));
  const struct {
    const char *k, *l;
    int runs;
    double mean, share;
  } cells[] = {{"1", "x", 2, 0.2, 0}, {"1", "y", 1, 0.5, 1}, {"2", "x", 3, 1.3 / 3, 2.0 / 3}, {"2", "y", 1, 0.9, 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& row = rows[i + 1];
    EXPECT_EQ(row[0] + row[1], std::string(cells[i].k) + cells[i].l);
    EXPECT_EQ(row[2], std::to_string(cells[i].runs));
    EXPECT_NEAR(number(row[3]), cells[i].mean, 1e-12) << row[0] << row[1];
    EXPECT_NEAR(number(row[4]), cells[i].share, 1e-12) << row[0] << row[1];
  }

  // Three keys: a diagram for each pair, the third key's runs pooled in each cell.
  FolderResults three = hand_made();
  three.keys.push_back({"a.M", {"0", "1"}});
  for (ReportCombination& c : three.combinations) c.value.push_back(0);
  ReportCombination more = point({0, 0, 1}, {0.7}, {kNone});
  three.combinations.push_back(more);
  const std::vector<PhaseChart> pairs = phase_charts(three, RegimeChoices{});
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_FALSE(pairs[0].note.empty());
  const report::PhaseCell pooled = pairs[0].diagram.cell(1, 0);  // K=2, L=x: four runs now
  EXPECT_EQ(pooled.runs, 4u);
  EXPECT_NEAR(pooled.mean, 2.0 / 4, 1e-12);
  EXPECT_NEAR(pooled.share_at_or_above, 3.0 / 4, 1e-12);
}

TEST(RegimeModel, DrawnValuesAreAllOfAFewRunsOrAsManyAsAskedSpreadOverTheRest) {
  const struct {
    std::size_t values, most;
    std::vector<double> drawn;
  } cases[] = {
      {3, 5, {0, 1, 2}},
      {5, 5, {0, 1, 2, 3, 4}},
      {10, 4, {0, 3, 6, 9}},   // the first and the last among them
      {7, 2, {0, 6}},
  };
  for (const auto& c : cases) {
    std::vector<double> values;
    for (std::size_t i = 0; i < c.values; ++i) values.push_back(static_cast<double>(i));
    EXPECT_EQ(drawn_values(values, c.most), c.drawn) << c.values << " values, " << c.most << " drawn";
  }
}

// A large study: the strips hold at most as many points as the trajectories,
// a picture of kMostStripColumns each, and at most kMostStripDots dots a point;
// the dots drawn are the runs' own values, split at the threshold.
TEST(RegimeModel, StripsOfALargeStudyAreSplitInPicturesAndThinnedButDrawTheRunsOwnValues) {
  FolderResults r;
  r.keys = {{"a.K", {}}};
  for (std::size_t p = 0; p < 130; ++p) {
    r.keys[0].values.push_back(std::to_string(p));
    std::vector<double> cooperation;
    for (std::size_t i = 0; i < 200; ++i) cooperation.push_back(static_cast<double>((p + i) % 10) / 9);
    r.combinations.push_back(point({p}, cooperation, std::vector<double>(200, kNone)));
  }
  const std::vector<StripChart> strips = strip_charts(r, kCooperation, RegimeChoices{});
  ASSERT_EQ(strips.size(), 5u);  // 120 points, 24 a picture
  EXPECT_EQ(strips[0].name, "distribution_C_in_CA");
  EXPECT_EQ(strips[4].name, "distribution_C_in_CA_5");
  for (const StripChart& s : strips) {
    EXPECT_EQ(s.columns.size(), kMostStripColumns);
    EXPECT_EQ(s.data, kRunOutcomesFile);
    EXPECT_NE(s.note.find("The first 120 of 130 points"), std::string::npos) << s.note;
    for (const StripColumn& c : s.columns) {
      EXPECT_EQ(c.runs, 200u);
      EXPECT_EQ(c.drawn.size(), kMostStripDots);
    }
  }
  EXPECT_EQ(strips[1].columns[0].label, "24");

  const drawing::OffscreenDrawing offscreen(nullptr, make_chart_application);
  const StripChart& s = strips[0];
  const std::unique_ptr<QChart> chart = qt_strip_chart_of(s);
  const QList<QAbstractSeries*> series = chart->series();
  ASSERT_EQ(series.size(), 3);  // at or above, below, the threshold's line
  const auto* above = qobject_cast<QScatterSeries*>(series[0]);
  const auto* below = qobject_cast<QScatterSeries*>(series[1]);
  ASSERT_TRUE(above && below);
  std::vector<std::vector<double>> drawn(s.columns.size());
  for (const auto* dots : {above, below})
    for (const QPointF& p : dots->points()) {
      const long column = std::lround(p.x());
      ASSERT_LE(std::abs(p.x() - static_cast<double>(column)), 0.3 + 1e-9);
      EXPECT_EQ(p.y() >= 0.5, dots == above) << p.y();
      drawn.at(static_cast<std::size_t>(column)).push_back(p.y());
    }
  for (std::size_t c = 0; c < s.columns.size(); ++c) {
    std::vector<double> expected = s.columns[c].drawn;
    std::sort(expected.begin(), expected.end());
    std::sort(drawn[c].begin(), drawn[c].end());
    EXPECT_EQ(drawn[c], expected) << "column " << c;
  }
  EXPECT_FALSE(png_of_strip(s).empty());

  // Another outcome: one series of dots and no threshold.
  EXPECT_FALSE(strip_charts(r, 1, RegimeChoices{})[0].threshold);
}

}  // namespace
}  // namespace kivra::batch
