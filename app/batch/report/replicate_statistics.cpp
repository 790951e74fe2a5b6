#include "app/batch/report/replicate_statistics.h"

#include <algorithm>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <vector>

namespace kivra::batch {

namespace {

__extension__ typedef unsigned __int128 Wide;

// SplitMix64: a small random source whose numbers depend on nothing but its
// seed, on every machine and with every library.
class Resampler {
 public:
  explicit Resampler(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n - 1 (the high bits of a 64 x 64-bit product).
  std::size_t below(std::size_t n) {
    return static_cast<std::size_t>((static_cast<Wide>(next()) * n) >> 64);
  }

 private:
  uint64_t state_;
};

// The value at fraction q (0..1) of sorted values, between neighbours linearly.
double quantile_of_sorted(const std::vector<double>& sorted, double q) {
  const double at = q * static_cast<double>(sorted.size() - 1);
  const std::size_t below = static_cast<std::size_t>(std::floor(at));
  if (below + 1 >= sorted.size()) return sorted.back();
  return sorted[below] + (at - static_cast<double>(below)) * (sorted[below + 1] - sorted[below]);
}

}  // namespace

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

ReplicateSpread bootstrap_spread_of(const std::vector<double>& values, uint64_t seed) {
  std::vector<double> runs;
  for (double v : values)
    if (!std::isnan(v)) runs.push_back(v);
  ReplicateSpread s = spread_of(runs);
  if (s.n < 2) return s;
  Resampler source(seed);
  std::vector<double> means(kResamples);
  for (double& mean : means) {
    double sum = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) sum += runs[source.below(runs.size())];
    mean = sum / static_cast<double>(runs.size());
  }
  std::sort(means.begin(), means.end());
  const double n = static_cast<double>(s.n);
  const double tail = boost::math::cdf(boost::math::normal(), -std::sqrt(n / (n - 1)) * t_quantile_975(s.n - 1));
  s.ci_low = quantile_of_sorted(means, tail);
  s.ci_high = quantile_of_sorted(means, 1 - tail);
  return s;
}

uint64_t interval_seed(uint64_t study_seed, const std::string& what) {
  // FNV-1a of the text, then mixed with the seed by one step of SplitMix64.
  uint64_t hash = 0xCBF29CE484222325ull;
  for (unsigned char c : what) hash = (hash ^ c) * 0x100000001B3ull;
  return Resampler(study_seed ^ hash).next();
}

}  // namespace kivra::batch
