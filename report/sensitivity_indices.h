#pragma once
// Which keys of a study matter for an outcome: first-order and total Sobol
// indices from the runs of Saltelli's design, with 95 % bootstrap intervals.
//
// First order: Saltelli's 2010 estimator, mean of (f(B) - mu) (f(AB_i) - f(A));
// total: Jansen's, half the mean of (f(A) - f(AB_i))^2; the variance they are
// shares of: half the mean of (f(A) - f(B))^2. Each is a mean over base rows
// of a term that uses only its own row, which the bootstrap resamples.
//
// A run's outcome is its point's expected outcome plus the seed's noise. With
// replicates, f is a point's mean over them, and every squared or multiplied
// difference of two points' means is corrected by the part the seeds add to
// it, estimated from the same replicates paired by replicate number: the
// variance (or covariance) of the paired differences divided by the number of
// replicates. The indices are then those of the expected outcome, the
// parameters' part, and a key without effect reads as one: without the
// correction the seed's share of the variance would be added to every total
// index. The pairing is right both when every run has its own seed and when
// replicate r of every point shares seed r (common random numbers).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/batch/report/replicate_statistics.h"

namespace kivra::report {

using batch::kNoNumber;

// Resamples of base rows for the intervals.
inline constexpr int kBootstrapResamples = 1000;

// The outcome of every run of a sensitivity study, in the runs' order: base
// row by base row; within a row the points A, B, AB_1 .. AB_k; within a point
// its replicates.
struct SensitivityRuns {
  std::size_t keys = 0;
  std::size_t base_rows = 0;
  int replicates = 1;
  std::vector<double> outcomes;  // no number: the run failed or gave none

  double outcome(std::size_t row, std::size_t matrix, int replicate) const {
    return outcomes[(row * (keys + 2) + matrix) * static_cast<std::size_t>(replicates) +
                    static_cast<std::size_t>(replicate)];
  }
};

struct IndexEstimate {
  double value = kNoNumber;
  double low = kNoNumber;  // the bootstrap's 2.5 % and 97.5 % points
  double high = kNoNumber;
  // The interval reaches zero or below: the key's effect may be none.
  bool cannot_be_told_from_zero = true;
};

struct SensitivityEstimate {
  std::size_t rows_used = 0;
  std::size_t rows_left_out = 0;  // base rows with a run that gave no number
  // The variance of the outcome's expected value over the ranges (the
  // parameters' part), and the variance of one run's outcome around its
  // point's expected value (the seed's part; no number without replicates).
  double parameters_variance = kNoNumber;
  double seed_variance = kNoNumber;
  double seed_share = kNoNumber;  // seed / (seed + parameters)
  bool corrected_for_seeds = false;  // replicates let the seed's part be taken out
  std::vector<IndexEstimate> first_order;  // one per key
  std::vector<IndexEstimate> total;
  std::string no_estimate;  // why there are no indices; empty when there are
};

// The indices of one outcome. The bootstrap draws from `seed` (the study's),
// so the same runs give the same intervals. A base row with a run that gave no
// number is left out whole.
SensitivityEstimate sensitivity_indices(const SensitivityRuns& runs, uint32_t seed,
                                        int resamples = kBootstrapResamples);

}  // namespace kivra::report
