/*
 * Fits a least-squares line to an outcome over the last fifth of a run's rows from running sums,
 * so rows stream through, and gives the line's rise across that span.
 */
#include "report/trajectory_trend.h"

#include <algorithm>
#include <cmath>

#include "app/batch/report/replicate_statistics.h"

namespace kivra::report {

LastFifthTrend::LastFifthTrend(std::size_t rows)
    : first_row_(rows - std::min(rows, std::max<std::size_t>(2, rows / 5)) + 1), last_row_(rows) {}

void LastFifthTrend::add(std::size_t row, double value) {
  if (row < first_row_ || row > last_row_ || std::isnan(value)) return;
  const double x = static_cast<double>(row - first_row_);
  n_ += 1;
  sx_ += x;
  sy_ += value;
  sxx_ += x * x;
  sxy_ += x * value;
}

double LastFifthTrend::change() const {
  const double spread = n_ * sxx_ - sx_ * sx_;
  if (n_ < 2 || !(spread > 0)) return batch::kNoNumber;
  const double slope = (n_ * sxy_ - sx_ * sy_) / spread;
  return slope * static_cast<double>(last_row_ - first_row_);
}

bool still_changing(double change, double threshold) { return std::abs(change) > threshold; }

}  // namespace kivra::report
