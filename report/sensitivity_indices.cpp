#include "report/sensitivity_indices.h"

#include <algorithm>
#include <cmath>

#include "report/quantile.h"
#include "study/seeded_draws.h"

namespace kivra::report {

namespace {

// What one base row gives to the estimates; each estimate is a ratio of
// means of these over the rows. Laid out as [centre, variance, then per key
// first, shift, total].
//   centre:   (f(A) + f(B)) / 2, whose mean is the outcome's mean mu
//   variance: ((f(A) - f(B))^2 - seed part) / 2
//   first:    f(B) e_i - seed part, with e_i = f(AB_i) - f(A); minus mu times
//   shift:    e_i, this centres f(B) on mu
//   total:    (e_i^2 - seed part) / 2
class RowTerms {
 public:
  explicit RowTerms(std::size_t keys) : keys_(keys) {}
  std::size_t stride() const { return 2 + 3 * keys_; }
  static constexpr std::size_t kCentre = 0, kVariance = 1;
  std::size_t first(std::size_t i) const { return 2 + 3 * i; }
  std::size_t shift(std::size_t i) const { return 3 + 3 * i; }
  std::size_t total(std::size_t i) const { return 4 + 3 * i; }

 private:
  std::size_t keys_;
};

double mean_of(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return s / static_cast<double>(v.size());
}

// The sample covariance of two series of replicates (n - 1 below).
double covariance_of(const std::vector<double>& x, const std::vector<double>& y) {
  const double mx = mean_of(x), my = mean_of(y);
  double s = 0;
  for (std::size_t r = 0; r < x.size(); ++r) s += (x[r] - mx) * (y[r] - my);
  return s / static_cast<double>(x.size() - 1);
}

// The indices from the means of the row terms.
void indices_from_means(const std::vector<double>& m, const RowTerms& t, std::size_t keys, std::vector<double>& first,
                        std::vector<double>& total) {
  const double v = m[RowTerms::kVariance];
  for (std::size_t i = 0; i < keys; ++i) {
    first[i] = v > 0 ? (m[t.first(i)] - m[RowTerms::kCentre] * m[t.shift(i)]) / v : kNoNumber;
    total[i] = v > 0 ? m[t.total(i)] / v : kNoNumber;
  }
}

}  // namespace

SensitivityEstimate sensitivity_indices(const SensitivityRuns& runs, uint32_t seed, int resamples) {
  SensitivityEstimate estimate;
  const std::size_t k = runs.keys;
  const int reps = std::max(1, runs.replicates);
  const RowTerms at(k);
  const std::size_t stride = at.stride();
  estimate.corrected_for_seeds = reps >= 2;
  // What the seeds add to the product of two points' means: the covariance
  // of their replicates paired by number, over the number of replicates.
  // One replicate gives no estimate of it.
  const auto seed_part = [&](const std::vector<double>& x, const std::vector<double>& y) {
    return reps >= 2 ? covariance_of(x, y) / reps : 0.0;
  };

  // The terms of every row whose runs all gave a number.
  std::vector<double> terms;
  double seed_variance_sum = 0;
  std::size_t seed_variance_points = 0;
  std::vector<std::vector<double>> y(k + 2, std::vector<double>(reps));
  std::vector<double> paired(reps), shifted(reps);
  for (std::size_t row = 0; row < runs.base_rows; ++row) {
    bool whole = true;
    for (std::size_t m = 0; m < k + 2; ++m)
      for (int rep = 0; rep < reps; ++rep) {
        y[m][rep] = runs.outcome(row, m, rep);
        if (std::isnan(y[m][rep])) whole = false;
      }
    if (!whole) {
      ++estimate.rows_left_out;
      continue;
    }
    ++estimate.rows_used;
    std::vector<double> mean(k + 2);
    for (std::size_t m = 0; m < k + 2; ++m) {
      mean[m] = mean_of(y[m]);
      if (reps >= 2) {
        seed_variance_sum += covariance_of(y[m], y[m]);
        ++seed_variance_points;
      }
    }
    const std::vector<double>& a = y[0];
    const std::vector<double>& b = y[1];
    const std::size_t base = terms.size();
    terms.resize(base + stride);
    double* row_terms = terms.data() + base;
    row_terms[RowTerms::kCentre] = (mean[0] + mean[1]) / 2;
    for (int rep = 0; rep < reps; ++rep) paired[rep] = a[rep] - b[rep];
    const double ab = mean[0] - mean[1];
    row_terms[RowTerms::kVariance] = (ab * ab - seed_part(paired, paired)) / 2;
    for (std::size_t i = 0; i < k; ++i) {
      for (int rep = 0; rep < reps; ++rep) shifted[rep] = y[2 + i][rep] - a[rep];
      const double e = mean[2 + i] - mean[0];
      row_terms[at.first(i)] = mean[1] * e - seed_part(b, shifted);
      row_terms[at.shift(i)] = e;
      row_terms[at.total(i)] = (e * e - seed_part(shifted, shifted)) / 2;
    }
  }

  if (seed_variance_points > 0) estimate.seed_variance = seed_variance_sum / static_cast<double>(seed_variance_points);
  const std::size_t n = estimate.rows_used;
  if (n < 2) {
    estimate.no_estimate = n == 0 ? "no base row has all its runs" : "only one base row has all its runs";
    return estimate;
  }

  auto means_of_rows = [&](auto&& row_of, std::vector<double>& m) {
    std::fill(m.begin(), m.end(), 0.0);
    for (std::size_t j = 0; j < n; ++j) {
      const double* t = terms.data() + row_of(j) * stride;
      for (std::size_t c = 0; c < stride; ++c) m[c] += t[c];
    }
    for (double& x : m) x /= static_cast<double>(n);
  };

  std::vector<double> m(stride), first(k), total(k);
  means_of_rows([](std::size_t j) { return j; }, m);
  estimate.parameters_variance = m[RowTerms::kVariance];
  if (!std::isnan(estimate.seed_variance))
    estimate.seed_share =
        estimate.seed_variance / (estimate.seed_variance + std::max(0.0, estimate.parameters_variance));
  if (!(estimate.parameters_variance > 0)) {
    estimate.no_estimate = estimate.corrected_for_seeds
                               ? "the parameters leave no variance of the outcome beyond the seeds'"
                               : "the outcome does not vary";
    return estimate;
  }
  indices_from_means(m, at, k, first, total);

  // Resampled base rows, drawn from the study's seed.
  study::SeededDraws draws(seed, study::DrawPurpose::bootstrap);
  std::vector<std::vector<double>> first_resampled(k), total_resampled(k);
  std::vector<std::size_t> drawn(n);
  std::vector<double> rf(k), rt(k);
  for (int b = 0; b < resamples; ++b) {
    for (std::size_t& j : drawn) j = draws.below(n);
    means_of_rows([&](std::size_t j) { return drawn[j]; }, m);
    indices_from_means(m, at, k, rf, rt);
    for (std::size_t i = 0; i < k; ++i) {
      first_resampled[i].push_back(rf[i]);
      total_resampled[i].push_back(rt[i]);
    }
  }
  auto with_interval = [](double value, std::vector<double>& resampled) {
    IndexEstimate e;
    e.value = value;
    e.low = quantile(resampled, 0.025);
    e.high = quantile(resampled, 0.975);
    e.cannot_be_told_from_zero = !(e.low > 0);
    return e;
  };
  for (std::size_t i = 0; i < k; ++i) {
    estimate.first_order.push_back(with_interval(first[i], first_resampled[i]));
    estimate.total.push_back(with_interval(total[i], total_resampled[i]));
  }
  return estimate;
}

}  // namespace kivra::report
