/*
 * Drops NaNs, sorts, and interpolates linearly between the two order statistics around p.
 */
#include "report/quantile.h"

#include <algorithm>
#include <cmath>

#include "app/batch/report/replicate_statistics.h"

namespace kivra::report {

double quantile(std::vector<double>& values, double p) {
  std::erase_if(values, [](double x) { return std::isnan(x); });
  if (values.empty()) return batch::kNoNumber;
  std::sort(values.begin(), values.end());
  // Example: p = 0.25 of 5 values gives at 1.0, the second value; p = 0.3 gives at 1.2, the second
  // value plus 0.2 of the gap to the third.
  const double at = p * static_cast<double>(values.size() - 1);
  const std::size_t below = static_cast<std::size_t>(std::floor(at));
  const std::size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (at - static_cast<double>(below)) * (values[above] - values[below]);
}

}  // namespace kivra::report
