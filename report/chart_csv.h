#pragma once
// The numbers of a chart or a table as a CSV file, so that a figure can be
// drawn again in R or Python: a header line, then one line per point. Numbers
// are written with '.' and as many digits as it takes to read back the very
// number charted; a field with no number is empty.

#include <string>
#include <vector>

#include "report/chart_model.h"

namespace kivra::batch {

// Columns: the line's keys, x, n, mean, sd, then the band's edges
// (ci95_low, ci95_high or mean_minus_sd, mean_plus_sd), and of a smoothed
// chart smoothed_mean, smoothed_minus_sd, smoothed_plus_sd.
std::string csv_of_chart(const ChartModel& chart);

// Columns: the keys, n, mean, sd, ci95_low, ci95_high.
std::string csv_of_table(const OutcomeTable& table);

// A number as the CSV files write it.
std::string csv_number(double value);

// One line of a CSV file: the texts (quoted where they need it), then the
// numbers, then the texts after them.
std::string csv_line(const std::vector<std::string>& texts, const std::vector<double>& numbers = {},
                     const std::vector<std::string>& texts_after = {});

}  // namespace kivra::batch
