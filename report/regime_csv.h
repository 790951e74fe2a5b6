#pragma once
// The regimes' numbers as CSV files, as the report's other numbers are
// (chart_csv.h): what a table of the page or a picture shows, and every run's
// outcomes, which the dots of the distributions are drawn from.

#include <string>
#include <vector>

#include "report/regime_model.h"

namespace kivra::batch {

// Columns: the keys, runs, at_or_above, below, share_at_or_above,
// runs_with_trend, still_changing.
std::string csv_of_regimes(const RegimeTable& table);

// Columns: the two keys, runs, mean, share_at_or_above; a line for each
// cell, the second key's values in the first one's.
std::string csv_of_phase(const PhaseChart& chart);

// Columns: the keys, run (its index in the sweep; of single runs, summary_line),
// each outcome of `outcomes` by its name, then the regime outcome's
// last_fifth_change and still_changing (1 or 0; empty without a trend), and
// of a sweep the build that ran the run; a line for each run, point by point.
std::string csv_of_run_outcomes(const FolderResults& r, const std::vector<std::size_t>& outcomes,
                                const RegimeTable& regimes);

}  // namespace kivra::batch
