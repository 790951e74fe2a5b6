#pragma once
// Quantiles of resampled estimates, for the report's bootstrap intervals.

#include <vector>

namespace kivra::report {

// The p-quantile of the numbers in `values` (sorted in place; values that are
// no number are dropped), linear between order statistics; no number when
// none is left.
double quantile(std::vector<double>& values, double p);

}  // namespace kivra::report
