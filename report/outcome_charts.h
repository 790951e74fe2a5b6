#pragma once
// The answer of a sweep: each outcome's mean over the replicates, with its
// 95 % confidence interval, against each swept key, one line for each
// combination of the other keys' values. More than kMostLines such
// combinations would make a chart nobody can read: the chart then has one
// line, the mean over all runs at each value of the key (the table keeps
// every combination).

#include <vector>

#include "report/chart_model.h"
#include "report/folder_results.h"

namespace kivra::batch {

inline constexpr std::size_t kMostLines = 6;

// The measures whose outcome some run gives, in the page's order.
std::vector<std::size_t> reported_outcomes(const FolderResults& r);

// One chart for each key, for the measure's outcome; none without keys.
std::vector<ChartModel> outcome_charts(const FolderResults& r, std::size_t measure);

// Every combination's numbers for the measure's outcome.
OutcomeTable outcome_table(const FolderResults& r, std::size_t measure);

// A name that is safe as a file name: letters, digits, '.', '-' and '_'.
std::string file_name_part(const std::string& text);

}  // namespace kivra::batch
