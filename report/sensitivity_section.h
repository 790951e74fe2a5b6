#pragma once
// Which keys matter for each outcome of a study of the sensitivity design:
// the Sobol indices of every reported outcome for every key, from the runs'
// outcomes in run order, with their bootstrap intervals (seeded from the
// study's seed, so that the report repeats) and the split of each outcome's
// variance between the parameters and the seeds.

#include <cstddef>
#include <string>
#include <vector>

#include "report/folder_results.h"
#include "report/sensitivity_indices.h"

namespace kivra::batch {

struct SensitivityTable {
  std::string name;  // of its CSV file, without ".csv": "sensitivity_C_in_CA"
  std::size_t measure = 0;
  report::SensitivityEstimate estimate;
};

struct SensitivitySection {
  std::vector<std::string> keys;  // "SECTION.KEY", in the design's order
  std::size_t base_rows = 0;
  int replicates = 1;
  bool common_seeds = false;
  std::vector<SensitivityTable> tables;  // one per outcome of `outcomes`
};

// The section of a sensitivity study; nothing (no keys) for any other folder.
SensitivitySection sensitivity_section(const FolderResults& r, const std::vector<std::size_t>& outcomes);

// The outcome of every run in the design's order, no number for a run left
// out, as the estimators take them.
report::SensitivityRuns sensitivity_runs(const FolderResults& r, std::size_t measure);

// Columns: key, first_order, first_order_low, first_order_high,
// first_order_cannot_be_told_from_zero, total, total_low, total_high,
// total_cannot_be_told_from_zero (1 or 0), then the outcome's rows_used,
// rows_left_out, parameters_variance, seed_variance, seed_share and
// corrected_for_seeds, the same on every line; a line per key.
std::string csv_of_sensitivity(const SensitivitySection& section, const SensitivityTable& table);

}  // namespace kivra::batch
