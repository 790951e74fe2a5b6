#include "report/sensitivity_indices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "study/design_points.h"

namespace kivra::report {
namespace {

using std::numbers::pi;

// The Ishigami function with a = 7, b = 0.1 on [-pi, pi]^3, and its indices in
// closed form: V = a^2 / 8 + b pi^4 / 5 + b^2 pi^8 / 18 + 1 / 2 = 13.8446,
// V1 = (1 + b pi^4 / 5)^2 / 2, V2 = a^2 / 8, V3 = 0, VT3 = 8 b^2 pi^8 / 225.
constexpr double kA = 7, kB = 0.1;
constexpr double kIshigamiFirst[] = {0.3139, 0.4424, 0.0};
constexpr double kIshigamiTotal[] = {0.5576, 0.4424, 0.2437};
const double kIshigamiVariance = kA * kA / 8 + kB * std::pow(pi, 4) / 5 + kB * kB * std::pow(pi, 8) / 18 + 0.5;

double ishigami(const std::vector<double>& u) {
  const double x1 = -pi + 2 * pi * u[0], x2 = -pi + 2 * pi * u[1], x3 = -pi + 2 * pi * u[2];
  return std::sin(x1) + kA * std::sin(x2) * std::sin(x2) + kB * std::pow(x3, 4) * std::sin(x1);
}

// The runs of Saltelli's design of `base_rows` rows over `keys` keys, each
// point's replicate r giving outcome(u, point, r).
SensitivityRuns runs_of(std::size_t keys, std::size_t base_rows, int replicates,
                        const std::function<double(const std::vector<double>&, std::size_t, int)>& outcome) {
  SensitivityRuns runs{keys, base_rows, replicates, {}};
  const study::UnitPoints points = study::saltelli_unit_points(base_rows, keys);
  for (std::size_t p = 0; p < points.size(); ++p)
    for (int r = 0; r < replicates; ++r) runs.outcomes.push_back(outcome(points[p], p, r));
  return runs;
}

bool within(const IndexEstimate& e, double truth) { return e.low <= truth && truth <= e.high; }

TEST(SensitivityIndices, IshigamisIndicesComeBackToTheirClosedFormWithinTheirIntervals) {
  // A fourth key that the function ignores reads as none.
  const SensitivityRuns runs = runs_of(4, 8192, 1, [](const std::vector<double>& u, std::size_t, int) {
    return ishigami(u);
  });
  const SensitivityEstimate e = sensitivity_indices(runs, 1);
  ASSERT_TRUE(e.no_estimate.empty()) << e.no_estimate;
  EXPECT_EQ(e.rows_used, 8192u);
  EXPECT_FALSE(e.corrected_for_seeds);
  EXPECT_NEAR(e.parameters_variance, kIshigamiVariance, 0.2);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(e.first_order[i].value, kIshigamiFirst[i], 0.02) << "key " << i;
    EXPECT_NEAR(e.total[i].value, kIshigamiTotal[i], 0.02) << "key " << i;
    EXPECT_TRUE(within(e.first_order[i], kIshigamiFirst[i])) << "key " << i;
    EXPECT_TRUE(within(e.total[i], kIshigamiTotal[i])) << "key " << i;
    EXPECT_LT(e.first_order[i].high - e.first_order[i].low, 0.1) << "key " << i;
  }
  EXPECT_FALSE(e.first_order[0].cannot_be_told_from_zero);
  EXPECT_FALSE(e.first_order[1].cannot_be_told_from_zero);
  EXPECT_TRUE(e.first_order[2].cannot_be_told_from_zero);  // x3 acts only with x1
  EXPECT_FALSE(e.total[2].cannot_be_told_from_zero);
  EXPECT_EQ(e.first_order[3].value, 0.0);
  EXPECT_EQ(e.total[3].value, 0.0);
  EXPECT_TRUE(e.first_order[3].cannot_be_told_from_zero && e.total[3].cannot_be_told_from_zero);
}

TEST(SensitivityIndices, AnAdditiveFunctionsFirstOrderAndTotalIndicesAreTheShareOfEachTerm) {
  // Y = x1 + 2 x2 + 3 x3 + 0 x4: S_i = ST_i = c_i^2 / 14.
  const SensitivityRuns runs = runs_of(4, 4096, 1, [](const std::vector<double>& u, std::size_t, int) {
    return u[0] + 2 * u[1] + 3 * u[2];
  });
  const SensitivityEstimate e = sensitivity_indices(runs, 1);
  const double share[] = {1.0 / 14, 4.0 / 14, 9.0 / 14, 0.0};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(e.first_order[i].value, share[i], 0.01) << "key " << i;
    EXPECT_NEAR(e.total[i].value, share[i], 0.01) << "key " << i;
    EXPECT_TRUE(within(e.first_order[i], share[i]) && within(e.total[i], share[i])) << "key " << i;
  }
  EXPECT_NEAR(e.parameters_variance, 14.0 / 12, 0.01);
}

// Ishigami plus the seed's noise of variance equal to Ishigami's own, so half
// of a run's variance is the seed's. With common random numbers the noise of
// replicate r is partly the same at every point, as when seeds are shared.
struct Noisy {
  SensitivityEstimate corrected;    // four replicates a point
  SensitivityEstimate uncorrected;  // the first replicate alone
  double seed_variance;             // the noise's variance across the replicates of a point
};
Noisy noisy_ishigami(uint32_t noise_seed, bool common_seeds) {
  const double sd = std::sqrt(kIshigamiVariance);
  std::mt19937_64 draws(noise_seed);
  std::normal_distribution<double> normal;
  std::vector<double> shared(4);
  for (double& z : shared) z = normal(draws);
  // With shared seeds the four shared draws are the same at every point: the
  // replicates of a point vary by their sample variance, not by 1.
  double mean = 0, squares = 0;
  for (double z : shared) mean += z / 4;
  for (double z : shared) squares += (z - mean) * (z - mean) / 3;
  const double noise_variance = common_seeds ? 0.7 * squares + 0.3 : 1.0;
  const auto outcome = [&](const std::vector<double>& u, std::size_t, int r) {
    const double own = normal(draws);
    const double noise = common_seeds ? std::sqrt(0.7) * shared[r] + std::sqrt(0.3) * own : own;
    return ishigami(u) + sd * noise;
  };
  const SensitivityRuns four = runs_of(4, 2048, 4, outcome);
  SensitivityRuns one{4, 2048, 1, {}};
  for (std::size_t i = 0; i < four.outcomes.size(); i += 4) one.outcomes.push_back(four.outcomes[i]);
  // Of the uncorrected estimate only the key without effect is looked at,
  // far from zero: fewer resamples show it.
  return {sensitivity_indices(four, noise_seed), sensitivity_indices(one, noise_seed, 200),
          noise_variance * kIshigamiVariance};
}

TEST(SensitivityIndices, WithReplicatesTheSeedsPartIsTakenOutAndAKeyWithoutEffectReadsAsNone) {
  for (bool common_seeds : {false, true}) {
    int covered = 0, intervals = 0, dummy_none = 0;
    double first_sum[4] = {}, total_sum[4] = {};
    constexpr int kTrials = 8;
    for (uint32_t trial = 1; trial <= kTrials; ++trial) {
      const Noisy n = noisy_ishigami(trial, common_seeds);
      const SensitivityEstimate& e = n.corrected;
      ASSERT_TRUE(e.no_estimate.empty()) << e.no_estimate;
      EXPECT_TRUE(e.corrected_for_seeds);
      EXPECT_EQ(e.rows_used, 2048u);
      // The seed's variance and share are the noise's.
      EXPECT_NEAR(e.seed_variance / n.seed_variance, 1.0, 0.05);
      EXPECT_NEAR(e.seed_share, n.seed_variance / (n.seed_variance + kIshigamiVariance), 0.05);
      EXPECT_NEAR(e.parameters_variance / kIshigamiVariance, 1.0, 0.15);
      for (std::size_t i = 0; i < 3; ++i) {
        covered += within(e.first_order[i], kIshigamiFirst[i]) + within(e.total[i], kIshigamiTotal[i]);
        intervals += 2;
      }
      for (std::size_t i = 0; i < 4; ++i) {
        first_sum[i] += e.first_order[i].value;
        total_sum[i] += e.total[i].value;
      }
      // The key without effect reads as none (but for the 5 % of intervals
      // that miss by chance)...
      dummy_none += e.total[3].cannot_be_told_from_zero + e.first_order[3].cannot_be_told_from_zero;
      // ...where without the correction the seed's share would be taken for its total index.
      EXPECT_FALSE(n.uncorrected.total[3].cannot_be_told_from_zero) << trial;
      EXPECT_NEAR(n.uncorrected.total[3].value, common_seeds ? 0.3 * 0.5 / (0.5 + 0.3 * 0.5) : 0.5, 0.06);
    }
    // 95 % intervals: most of them hold the closed form.
    EXPECT_GE(covered, intervals * 85 / 100) << covered << " of " << intervals;
    EXPECT_GE(dummy_none, 2 * kTrials * 85 / 100) << dummy_none << " of " << 2 * kTrials;
    // On average over the trials the corrected indices are the closed form's.
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(first_sum[i] / kTrials, kIshigamiFirst[i], 0.03) << "key " << i;
      EXPECT_NEAR(total_sum[i] / kTrials, kIshigamiTotal[i], 0.03) << "key " << i;
    }
    EXPECT_NEAR(total_sum[3] / kTrials, 0.0, 0.02);
  }
}

TEST(SensitivityIndices, ABaseRowWithAFailedRunIsLeftOutWholeAndCounted) {
  const auto f = [](const std::vector<double>& u, std::size_t, int) { return ishigami(u); };
  SensitivityRuns runs = runs_of(3, 64, 2, f);
  // Row 5's AB_2 replicate 1 failed, and row 9's A.
  runs.outcomes[(5 * 5 + 3) * 2 + 1] = kNoNumber;
  runs.outcomes[(9 * 5 + 0) * 2 + 0] = kNoNumber;
  SensitivityRuns without{3, 62, 2, {}};
  for (std::size_t row = 0; row < 64; ++row)
    if (row != 5 && row != 9)
      for (std::size_t i = 0; i < 10; ++i) without.outcomes.push_back(runs.outcomes[row * 10 + i]);
  const SensitivityEstimate e = sensitivity_indices(runs, 3), expected = sensitivity_indices(without, 3);
  EXPECT_EQ(e.rows_used, 62u);
  EXPECT_EQ(e.rows_left_out, 2u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(e.first_order[i].value, expected.first_order[i].value);
    EXPECT_EQ(e.total[i].value, expected.total[i].value);
  }
}

TEST(SensitivityIndices, TheBootstrapRepeatsWithTheStudysSeed) {
  const SensitivityRuns runs = runs_of(3, 256, 1, [](const std::vector<double>& u, std::size_t, int) {
    return ishigami(u);
  });
  const SensitivityEstimate a = sensitivity_indices(runs, 42), b = sensitivity_indices(runs, 42),
                            other = sensitivity_indices(runs, 43);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(a.total[i].low, b.total[i].low);
    EXPECT_EQ(a.total[i].high, b.total[i].high);
    EXPECT_EQ(a.total[i].value, other.total[i].value);  // the estimate itself is no draw
    EXPECT_NE(a.total[i].low, other.total[i].low);
  }
}

TEST(SensitivityIndices, AnOutcomeThatDoesNotVaryOrHasNoRowsHasNoIndicesAndSaysWhy) {
  const auto constant = [](const std::vector<double>&, std::size_t, int) { return 0.5; };
  EXPECT_EQ(sensitivity_indices(runs_of(2, 32, 1, constant), 1).no_estimate, "the outcome does not vary");
  // Only noise: the parameters leave nothing beyond it.
  std::mt19937_64 draws(5);
  std::normal_distribution<double> normal;
  const SensitivityEstimate noise =
      sensitivity_indices(runs_of(2, 2, 3, [&](const std::vector<double>&, std::size_t, int) {
        return normal(draws);
      }), 1);
  EXPECT_TRUE(noise.first_order.empty());
  const auto none = [](const std::vector<double>&, std::size_t, int) { return kNoNumber; };
  const SensitivityEstimate empty = sensitivity_indices(runs_of(2, 16, 1, none), 1);
  EXPECT_EQ(empty.no_estimate, "no base row has all its runs");
  EXPECT_EQ(empty.rows_left_out, 16u);
  EXPECT_TRUE(empty.total.empty());
}

}  // namespace
}  // namespace kivra::report
