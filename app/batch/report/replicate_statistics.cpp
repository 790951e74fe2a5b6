#include "app/batch/report/replicate_statistics.h"

#include <boost/math/distributions/students_t.hpp>
#include <cmath>

namespace kivra::batch {

double t_quantile_975(std::size_t degrees_of_freedom) {
  const boost::math::students_t t(static_cast<double>(degrees_of_freedom));
  return boost::math::quantile(t, 0.975);
}

void RunningSpread::add(double value) {
  if (std::isnan(value)) return;
  ++n_;
  const double before = mean_;
  mean_ += (value - before) / static_cast<double>(n_);
  squares_ += (value - before) * (value - mean_);
}

ReplicateSpread RunningSpread::spread() const {
  ReplicateSpread s;
  s.n = n_;
  if (n_ == 0) return s;
  s.mean = mean_;
  if (n_ < 2) return s;
  // Rounding can leave a sum of squares of equal values a hair below zero.
  s.sd = std::sqrt(std::max(0.0, squares_) / static_cast<double>(n_ - 1));
  const double half = t_quantile_975(n_ - 1) * s.sd / std::sqrt(static_cast<double>(n_));
  s.ci_low = s.mean - half;
  s.ci_high = s.mean + half;
  return s;
}

ReplicateSpread spread_of(const std::vector<double>& values) {
  RunningSpread r;
  for (double v : values) r.add(v);
  return r.spread();
}

}  // namespace kivra::batch
