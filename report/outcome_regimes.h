#pragma once
// How an outcome falls over a point's replicates, for a model that often ends
// in one of two regimes (norms established or collapsed) by chance: the share
// of replicates at or above a threshold, and a small histogram.

#include <cstddef>
#include <vector>

namespace kivra::report {

// The threshold a researcher starts from: cooperation in the Collective
// Action game of 0.5 or more is the regime where norms hold.
inline constexpr double kDefaultRegimeThreshold = 0.5;

struct ThresholdSplit {
  std::size_t at_or_above = 0;
  std::size_t below = 0;
  // The share at or above; no number when no run gave one.
  double share_at_or_above() const;
};

// Values that are no number (a run that gave none) count on neither side.
ThresholdSplit split_at(const std::vector<double>& values, double threshold);

struct Histogram {
  double low = 0;
  double high = 0;
  std::vector<std::size_t> counts;  // bin b holds [low + b w, low + (b + 1) w), the last one also high
  std::size_t numbers = 0;          // values counted (no number is not)
};

// `bins` bins of equal width from low to high (low < high, bins >= 1); a value
// outside falls into the nearer end bin, so every run is drawn.
Histogram histogram_of(const std::vector<double>& values, double low, double high, std::size_t bins);

}  // namespace kivra::report
