#pragma once
// What a report says of one number over the replicates of a combination of
// settings: how many runs gave it, their mean, their standard deviation and a
// 95 % confidence interval for the mean from Student's t distribution (for
// numbers with bounds, report/bootstrap_interval.h gives one that keeps to
// them). Plain functions without Qt, so that they can be checked on their own.

#include <cstddef>
#include <limits>
#include <vector>

namespace kivra::batch {

inline constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

struct ReplicateSpread {
  std::size_t n = 0;
  double mean = kNoNumber;     // no number when n = 0
  double sd = kNoNumber;       // the sample standard deviation (divided by n - 1); no number when n < 2
  double ci_low = kNoNumber;   // the 95 % confidence interval of the mean; no number when n < 2
  double ci_high = kNoNumber;
};

// The 0.975 quantile of Student's t distribution with `degrees_of_freedom`
// (at least 1): the factor of a two-sided 95 % interval.
double t_quantile_975(std::size_t degrees_of_freedom);

// The numbers of `values`, the interval mean -/+ t(0.975, n - 1) * sd /
// sqrt(n); values that are no number (a field the run left empty) are not
// counted.
ReplicateSpread spread_of(const std::vector<double>& values);

// The same as spread_of one value at a time, for long series that are never
// held whole (Welford's running mean and sum of squares).
class RunningSpread {
 public:
  void add(double value);
  std::size_t count() const { return n_; }
  double mean() const { return n_ > 0 ? mean_ : kNoNumber; }
  double variance() const;  // the sample variance; no number when fewer than two values
  ReplicateSpread spread() const;

 private:
  std::size_t n_ = 0;
  double mean_ = 0;
  double squares_ = 0;  // the sum of squared deviations from the running mean
};

}  // namespace kivra::batch
