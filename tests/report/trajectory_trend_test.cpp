#include "report/trajectory_trend.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/batch/report/replicate_statistics.h"

namespace kivra::report {
namespace {

constexpr double kNone = batch::kNoNumber;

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
