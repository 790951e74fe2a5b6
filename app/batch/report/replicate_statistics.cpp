#include "app/batch/report/replicate_statistics.h"

#include <algorithm>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <vector>

namespace kivra::batch {

double t_quantile_975(std::size_t degrees_of_freedom) {
  // A report asks for the same few degrees of freedom at every cycle of every
  // trajectory; each is worked out once per thread.
  thread_local std::vector<double> known;
  if (degrees_of_freedom < known.size() && known[degrees_of_freedom] > 0) return known[degrees_of_freedom];
  const boost::math::students_t t(static_cast<double>(degrees_of_freedom));
  const double q = boost::math::quantile(t, 0.975);
  if (degrees_of_freedom < 100000) {
    if (known.size() <= degrees_of_freedom) known.resize(degrees_of_freedom + 1, 0.0);
    known[degrees_of_freedom] = q;
  }
  return q;
}

void RunningSpread::add(double value) {
  if (std::isnan(value)) return;
  ++n_;
  const double before = mean_;
  mean_ += (value - before) / static_cast<double>(n_);
  squares_ += (value - before) * (value - mean_);
}

double RunningSpread::variance() const {
  // Rounding can leave a sum of squares of equal values a hair below zero.
  return n_ < 2 ? kNoNumber : std::max(0.0, squares_) / static_cast<double>(n_ - 1);
}

ReplicateSpread RunningSpread::spread() const {
  ReplicateSpread s;
  s.n = n_;
  if (n_ == 0) return s;
  s.mean = mean_;
  if (n_ < 2) return s;
  s.sd = std::sqrt(variance());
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
