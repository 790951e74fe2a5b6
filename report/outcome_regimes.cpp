/*
 * Counts an outcome's replicate values against a threshold and into equal-width bins. Both skip
 * NaN values, so a run that gave no number changes neither the split nor the histogram's count.
 */
#include "report/outcome_regimes.h"

#include <algorithm>
#include <cmath>

#include "app/batch/report/replicate_statistics.h"

namespace kivra::report {

double ThresholdSplit::share_at_or_above() const {
  const std::size_t n = at_or_above + below;
  return n == 0 ? batch::kNoNumber : static_cast<double>(at_or_above) / static_cast<double>(n);
}

ThresholdSplit split_at(const std::vector<double>& values, double threshold) {
  ThresholdSplit split;
  for (double v : values) {
    if (std::isnan(v)) continue;
    ++(v >= threshold ? split.at_or_above : split.below);
  }
  return split;
}

Histogram histogram_of(const std::vector<double>& values, double low, double high, std::size_t bins) {
  Histogram h{low, high, std::vector<std::size_t>(std::max<std::size_t>(1, bins), 0), 0};
  const double width = (high - low) / static_cast<double>(h.counts.size());
  for (double v : values) {
    if (std::isnan(v)) continue;
    ++h.numbers;
    // Example: low 0, high 1 and 4 bins give width 0.25. Then 0.6 floors to bin 2, 1.0 to 4 and
    // -0.2 to -1, and the clamp puts the last two into the end bins 3 and 0.
    const double at = std::floor((v - low) / width);
    const double last = static_cast<double>(h.counts.size() - 1);
    ++h.counts[static_cast<std::size_t>(std::clamp(at, 0.0, last))];
  }
  return h;
}

}  // namespace kivra::report
