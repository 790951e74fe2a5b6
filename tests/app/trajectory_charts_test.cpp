// The report's trajectories: the detailed tables of a combination read in
// step, long runs kept in a bounded number of points, the moving average that
// smooths them, and charts split in parts that keep each combination's colour
// and one plot width.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <cmath>
#include <set>

#include "app/batch/offscreen_drawing.h"
#include "app/batch/report/chart_picture.h"
#include "app/batch/report/detailed_tables.h"
#include "app/batch/report/trajectory_charts.h"
#include "fault_injection.h"
#include "temp_folder.h"

namespace kivra::batch {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCooperation = 0;  // c_in_CA
constexpr std::size_t kAgents = kAgentsMeasure;

// Runs that ended at different cycles, one whose table has only its header,
// one without a table; the tables hold the columns in an order of their own.
TEST(DetailedTablesInStep, EachCycleHasTheRunsThatReachedItAndEachRunItsLastRow) {
  testing::TempFolder dir("kivra-tables");
  testing::write_file(dir / "a.dat", "cycle\tn_agents\tc_in_CA\n1\t10\t0.5\n2\t11\t\n3\t12\t0.7\n");
  testing::write_file(dir / "b.dat", "c_in_CA\tcycle\tn_agents\r\n0.1\t1\t20\r\n0.2\t2\t21\r\n");
  testing::write_file(dir / "c.dat", "cycle\tn_agents\tc_in_CA\n");
  Trajectories trajectories;
  const TablesRead read = read_tables_in_step({dir / "a.dat", dir / "b.dat", dir / "c.dat", dir / "none.dat"}, '.',
                                              &trajectories);
  ASSERT_EQ(read.failure, "");
  EXPECT_EQ(read.read, (std::vector<bool>{true, true, false, false}));
  ASSERT_EQ(read.agents_at_end.size(), 4u);
  EXPECT_EQ(read.agents_at_end[0], 12);
  EXPECT_EQ(read.agents_at_end[1], 21);
  EXPECT_TRUE(std::isnan(read.agents_at_end[2]) && std::isnan(read.agents_at_end[3]));
  EXPECT_TRUE(read.filled[kAgents] && read.filled[kCooperation]);
  EXPECT_FALSE(read.filled[3]) << "no table has b_str";

  const std::vector<ChartPoint> agents = trajectories[kAgents].points();
  ASSERT_EQ(agents.size(), 3u);
  const struct {
    double x;
    std::size_t n;
    double mean, sd;
  } expected[] = {{1, 2, 15, std::sqrt(50.0)}, {2, 2, 16, std::sqrt(50.0)}, {3, 1, 12, kNoNumber}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(agents[i].x, expected[i].x);
    EXPECT_EQ(agents[i].spread.n, expected[i].n);
    EXPECT_DOUBLE_EQ(agents[i].spread.mean, expected[i].mean);
    if (std::isnan(expected[i].sd)) {
      EXPECT_TRUE(std::isnan(agents[i].spread.sd));
    } else {
      EXPECT_DOUBLE_EQ(agents[i].spread.sd, expected[i].sd);
    }
  }
  // Cycle 2 of run a left cooperation empty: only run b's number.
  const std::vector<ChartPoint> cooperation = trajectories[kCooperation].points();
  ASSERT_EQ(cooperation.size(), 3u);
  EXPECT_EQ(cooperation[1].spread.n, 1u);
  EXPECT_DOUBLE_EQ(cooperation[1].spread.mean, 0.2);
}

TEST(DetailedTablesInStep, MoreTablesThanTheSystemLetsBeOpenAreAFailureThatSaysSo) {
  testing::TempFolder dir("kivra-tables");
  fs::create_directory(dir / "tables");
  std::vector<fs::path> files;
  for (int i = 0; i < 40; ++i) {
    files.push_back(dir / "tables" / std::to_string(i));
    testing::write_file(files.back(), "cycle\tn_agents\n1\t5\n");
  }
  const testing::ChildOutcome o = testing::in_child(
      [] {
        const rlimit few{24, 24};
        return ::setrlimit(RLIMIT_NOFILE, &few) == 0 ? "" : "setrlimit failed";
      },
      [&] { return read_tables_in_step(files, '.', nullptr).failure; });
  ASSERT_TRUE(o.ran) << o.text;
  EXPECT_NE(o.text.find("Too many open files"), std::string::npos) << o.text;
  EXPECT_NE(o.text.find("ulimit -n"), std::string::npos) << o.text;
}

// Two runs at every cycle c, c - 1 and c + 1: mean c, variance 2.
RunningSpread two_runs_around(double c, bool second = true) {
  RunningSpread s;
  s.add(c - 1);
  if (second) s.add(c + 1);
  return s;
}

TEST(CycleBins, ShortRunsKeepEveryCycleAndLongOnesMergeNeighboursIntoBoundedPoints) {
  CycleBins short_run;
  for (int c = 1; c <= 1200; ++c) short_run.add(two_runs_around(c));
  const std::vector<ChartPoint> every = short_run.points();
  ASSERT_EQ(every.size(), 1200u);
  EXPECT_EQ(every[99].x, 100);
  EXPECT_EQ(every[99].spread.mean, 100);
  EXPECT_DOUBLE_EQ(every[99].spread.sd, std::sqrt(2.0));

  // 5 000 cycles, the last two with one run only: bins of four cycles.
  CycleBins long_run;
  for (int c = 1; c <= 5000; ++c) long_run.add(two_runs_around(c, c <= 4998));
  EXPECT_EQ(long_run.cycles(), 5000u);
  EXPECT_EQ(long_run.cycles_per_point(), 4u);
  const std::vector<ChartPoint> bins = long_run.points();
  ASSERT_EQ(bins.size(), 1250u);
  EXPECT_LE(bins.size(), kMostTrajectoryPoints);
  EXPECT_EQ(bins[0].x, 2.5);  // cycles 1..4
  EXPECT_DOUBLE_EQ(bins[0].spread.mean, 2.5);
  EXPECT_EQ(bins[0].spread.n, 2u);
  EXPECT_DOUBLE_EQ(bins[0].spread.sd, std::sqrt(2.0));
  // Cycles 4997..5000: means 4997, 4998, 4998 and 4999 (one run each at the last two).
  EXPECT_EQ(bins.back().x, 4998.5);
  EXPECT_DOUBLE_EQ(bins.back().spread.mean, (4997.0 + 4998 + 4998 + 4999) / 4);
  EXPECT_EQ(bins.back().spread.n, 1u);
  EXPECT_DOUBLE_EQ(bins.back().spread.sd, std::sqrt(2.0)) << "from the two cycles that had two runs";
}

TEST(Smoothing, AMovingAverageOverTheNeighboursFewerAtTheEnds) {
  std::vector<ChartPoint> points;
  const double means[] = {0, 3, 6, 3, 0};
  const double sds[] = {1, kNoNumber, 1, 3, 1};
  for (int i = 0; i < 5; ++i) {
    ReplicateSpread s;
    s.mean = means[i];
    s.sd = sds[i];
    points.push_back({static_cast<double>(i + 1), s});
  }
  smooth(points, 1);
  const double smoothed_means[] = {1.5, 3, 4, 3, 1.5};
  const double smoothed_sds[] = {1, 1, 2, 5.0 / 3, 2};  // an SD that is no number is left out
  for (int i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ(points[i].smoothed_mean, smoothed_means[i]) << i;
    EXPECT_DOUBLE_EQ(points[i].smoothed_sd, smoothed_sds[i]) << i;
  }
  // A fiftieth of the cycles in all, none for the shortest runs.
  EXPECT_EQ(smoothing_half_width(1200), 12u);
  EXPECT_EQ(smoothing_half_width(30), 1u);
  EXPECT_EQ(smoothing_half_width(9), 0u);
}

// Nine combinations of three keys with long names, each with its own level of
// agents: two parts, the first with six lines, the second with three.
FolderResults nine_combinations() {
  FolderResults r;
  r.keys = {{"general.ini_n_agents", {"40", "60", "80"}}, {"collective_action.metanorms", {"0", "1", "2"}}};
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b) {
      ReportCombination c;
      c.value = {a, b};
      c.with_details = 2;
      for (int cycle = 1; cycle <= 50; ++cycle) {
        RunningSpread at;
        at.add(40 + 20.0 * a + b + std::sin(cycle));
        at.add(42 + 20.0 * a + b + std::cos(cycle));
        c.trajectory[kAgents].add(at);
      }
      r.combinations.push_back(std::move(c));
    }
  r.in_details[kAgents] = true;
  return r;
}

TEST(TrajectoryCharts, PartsOfASplitChartKeepEachCombinationsColourTheirScaleAndOnePlotWidth) {
  ChartDrawing drawing;
  const std::vector<ChartModel> parts = trajectory_charts(nine_combinations(), kAgents);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].title, "Number of agents (1 of 2)");
  ASSERT_EQ(parts[0].lines.size(), 6u);
  ASSERT_EQ(parts[1].lines.size(), 3u);

  std::set<QRgb> colours;
  std::vector<QRectF> plots;
  std::vector<std::pair<qreal, qreal>> ranges;
  for (const ChartModel& part : parts) {
    // The thin line at each cycle, and the thick smoothed one, of every line.
    for (const ChartLine& line : part.lines)
      for (const ChartPoint& p : line.points) ASSERT_FALSE(std::isnan(p.smoothed_mean));
    std::unique_ptr<QChart> chart = qt_chart_of(part);
    chart->resize(chart_width(part), kChartHeight);
    QCoreApplication::sendPostedEvents();
    plots.push_back(chart->plotArea());
    const auto* y = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    ASSERT_TRUE(y);
    ranges.push_back({y->min(), y->max()});
    for (QAbstractSeries* s : chart->series())
      if (const auto* mean = qobject_cast<QLineSeries*>(s); mean && mean->pen().widthF() > 2)
        colours.insert(mean->color().rgb());
  }
  EXPECT_EQ(colours.size(), 9u) << "a colour of its own for each combination";
  EXPECT_EQ(plots[0].width(), plots[1].width());
  EXPECT_EQ(plots[0].left(), plots[1].left());
  EXPECT_EQ(ranges[0], ranges[1]) << "one scale for the parts";
}

}  // namespace
}  // namespace kivra::batch
