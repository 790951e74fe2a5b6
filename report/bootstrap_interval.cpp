/*
 * Computes an expanded percentile bootstrap interval from resampled means. Each interval is seeded
 * by interval_seed from the study's seed and a text.
 */
#include "report/bootstrap_interval.h"

#include <boost/math/distributions/normal.hpp>
#include <cmath>

#include "report/quantile.h"
#include "study/seeded_draws.h"

namespace kivra::report {

batch::ReplicateSpread bootstrap_spread_of(const std::vector<double>& values, uint32_t seed) {
  std::vector<double> runs;
  for (double v : values)
    if (!std::isnan(v)) runs.push_back(v);
  batch::ReplicateSpread s = batch::spread_of(runs);
  // NaNs are dropped first, so n counts only numbers. With fewer than two, the spread goes back
  // just as spread_of made it.
  if (s.n < 2) return s;
  study::SeededDraws draws(seed, study::DrawPurpose::bootstrap);
  std::vector<double> means(kMeanResamples);
  for (double& mean : means) {
    double sum = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) sum += runs[draws.below(runs.size())];
    mean = sum / static_cast<double>(runs.size());
  }
  const double n = static_cast<double>(s.n);
  // With n = 2, sqrt(2) × t(0.975, 1) ≈ 1.414 × 12.71 ≈ 18, so tail is almost 0 and the interval
  // lies near the smallest and largest resample means. For many runs the factor nears 1.96 and
  // tail nears 0.025.
  const double tail =
      boost::math::cdf(boost::math::normal(), -std::sqrt(n / (n - 1)) * batch::t_quantile_975(s.n - 1));
  s.ci_low = quantile(means, tail);
  s.ci_high = quantile(means, 1 - tail);
  return s;
}

uint32_t interval_seed(uint32_t study_seed, const std::string& what) {
  // FNV-1a of the text, folded to 32 bits and mixed with the seed.
  uint64_t hash = 0xCBF29CE484222325ull;
  for (unsigned char c : what) hash = (hash ^ c) * 0x100000001B3ull;
  return study_seed ^ static_cast<uint32_t>(hash ^ (hash >> 32));
}

}  // namespace kivra::report
