/*
 * Writes regime tables, phase diagrams and per-run outcomes as CSV text, each as a header of key
 * and column names followed by one csv_line per row, cell or run.
 */
#include "report/regime_csv.h"

#include <algorithm>
#include <cmath>

#include "report/chart_csv.h"
#include "report/trajectory_trend.h"

namespace kivra::batch {

std::string csv_of_regimes(const RegimeTable& table) {
  std::vector<std::string> header = table.keys;
  for (const char* c : {"runs", "at_or_above", "below", "share_at_or_above", "runs_with_trend", "still_changing"})
    header.push_back(c);
  std::string csv = csv_line(header);
  for (const RegimeTable::Row& row : table.rows) {
    const report::ThresholdSplit& s = row.split;
    // runs is at_or_above + below, so runs whose outcome was NaN are not in it.
    csv += csv_line(row.key_values,
                    {static_cast<double>(s.at_or_above + s.below), static_cast<double>(s.at_or_above),
                     static_cast<double>(s.below), s.share_at_or_above(), static_cast<double>(row.with_trend),
                     static_cast<double>(row.still_changing)});
  }
  return csv;
}

std::string csv_of_phase(const PhaseChart& chart) {
  std::string csv = csv_line({chart.x_key, chart.y_key, "runs", "mean", "share_at_or_above"});
  // Columns outer and rows inner: every cell of the first x value comes before the next x value.
  for (std::size_t column = 0; column < chart.diagram.x().size(); ++column)
    for (std::size_t row = 0; row < chart.diagram.y().size(); ++row) {
      const report::PhaseCell cell = chart.diagram.cell(column, row);
      csv += csv_line({chart.x_labels[column], chart.y_labels[row]},
                      {static_cast<double>(cell.runs), cell.mean, cell.share_at_or_above});
    }
  return csv;
}

std::string csv_of_run_outcomes(const FolderResults& r, const std::vector<std::size_t>& outcomes,
                                const RegimeTable& regimes) {
  std::vector<std::string> header = regimes.keys;
  header.push_back(r.sweep ? "run" : "summary_line");
  for (std::size_t m : outcomes) header.push_back(outcome_name(m));
  header.push_back("last_fifth_change");
  header.push_back("still_changing");
  if (r.sweep) header.push_back("build");  // the build that ran the run, as its run.done records it
  std::string csv = csv_line(header);
  // lower_bound needs r.builds in run order; a run without an entry gets an empty build field.
  const auto build_of = [&](std::size_t run) {
    const auto b = std::lower_bound(r.builds.begin(), r.builds.end(), run,
                                    [](const RunBuild& x, std::size_t n) { return x.run < n; });
    return std::vector<std::string>{b != r.builds.end() && b->run == run ? b->build : ""};
  };
  for (std::size_t p = 0; p < r.combinations.size(); ++p) {
    const ReportCombination& c = r.combinations[p];
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      // .at throws when a combination has fewer run numbers than runs.
      std::vector<double> numbers = {static_cast<double>(c.run_numbers.at(i))};
      for (std::size_t m : outcomes) numbers.push_back(c.runs[i][m]);
      const double change = c.last_fifth_change.at(i);
      numbers.push_back(change);
      // still_changing stays empty when the change is NaN or no trend threshold is known.
      numbers.push_back(std::isnan(change) || !regimes.trend_threshold
                            ? kNoNumber
                            : report::still_changing(change, *regimes.trend_threshold));
      // Row p of the regime table gives the key values, so the table must be built from the same
      // combinations in the same order.
      csv += csv_line(regimes.rows.at(p).key_values, numbers,
                      r.sweep ? build_of(c.run_numbers.at(i)) : std::vector<std::string>{});
    }
  }
  return csv;
}

}  // namespace kivra::batch
