#pragma once
// A 95 % interval for the mean of numbers with bounds (shares from 0 to 1,
// traits from 0 to 10) that keeps to them: Student's t runs past both ends
// when runs gather near one ("-0.125 to 1.154"). The expanded percentile
// bootstrap never leaves the runs' own range.

#include <cstdint>
#include <string>
#include <vector>

#include "app/batch/report/replicate_statistics.h"

namespace kivra::report {

// Resamples of the runs behind each interval.
inline constexpr int kMeanResamples = 10000;

// The numbers of `values` as batch::spread_of gives them, with the interval
// of the expanded percentile bootstrap: the means of kMeanResamples resamples
// of the runs (drawn with replacement by the study's seeded draws from
// `seed`: the same seed, the same interval), between their quantiles at
// Phi(-+ sqrt(n / (n - 1)) * t(0.975, n - 1)) rather than at 2.5 and 97.5 %,
// which makes it about as wide as Student's t interval with few runs, where
// the plain percentile interval is too narrow. None for fewer than two runs.
batch::ReplicateSpread bootstrap_spread_of(const std::vector<double>& values, uint32_t seed);

// The seed of one interval: the study's seed mixed with what the interval is
// of (a measure and the values of the keys its runs share), so that an
// interval does not change when the report holds more or fewer others.
uint32_t interval_seed(uint32_t study_seed, const std::string& what);

}  // namespace kivra::report
