#include "app/batch/report/trajectory_charts.h"

#include <algorithm>

#include "app/batch/report/outcome_charts.h"

namespace kivra::batch {

std::vector<std::size_t> reported_trajectories(const FolderResults& r) {
  std::vector<std::size_t> shown;
  for (std::size_t m = 0; m < kMeasureCount; ++m)
    if (r.in_details[m]) shown.push_back(m);
  return shown;
}

std::vector<ChartModel> trajectory_charts(const FolderResults& r, std::size_t measure) {
  const Measure& m = measures()[measure];
  std::vector<const ReportCombination*> drawn;
  for (const ReportCombination& c : r.combinations)
    if (c.with_details > 0) drawn.push_back(&c);
  if (r.folder_table) drawn.push_back(&*r.folder_table);
  if (drawn.size() > kMostTrajectories) drawn.resize(kMostTrajectories);
  const std::size_t groups = (drawn.size() + kMostLines - 1) / kMostLines;
  std::vector<ChartModel> charts;
  for (std::size_t g = 0; g < groups; ++g) {
    ChartModel chart;
    chart.name = std::string("trajectory_") + m.detail_column + (groups > 1 ? "_" + std::to_string(g + 1) : "");
    chart.title = m.title;
    if (groups > 1) chart.title += " (" + std::to_string(g + 1) + " of " + std::to_string(groups) + ")";
    chart.x_title = "cycle";
    chart.x_column = "cycle";
    chart.y_title = m.unit;
    chart.scale = m.scale;
    chart.band = Band::sd;
    for (const ReportKey& k : r.keys) chart.line_keys.push_back(k.name);
    const std::size_t first = g * kMostLines, end = std::min(drawn.size(), first + kMostLines);
    // The number of runs is said only where it differs between the lines.
    bool same_runs = true;
    for (std::size_t i = first; i < end; ++i) same_runs = same_runs && drawn[i]->with_details == drawn[first]->with_details;
    for (std::size_t i = first; i < end; ++i) {
      const ReportCombination& c = *drawn[i];
      ChartLine line;
      const bool known = &c != (r.folder_table ? &*r.folder_table : nullptr);
      for (std::size_t k = 0; k < r.keys.size(); ++k)
        line.key_values.push_back(known ? r.keys[k].values[c.value[k]] : "unknown");
      line.label = known ? combination_label(r, c) : "the folder's detailed table";
      if (!same_runs) line.label += " (" + std::to_string(c.with_details) + (c.with_details == 1 ? " run)" : " runs)");
      const std::vector<RunningSpread>& series = c.by_cycle[measure];
      for (std::size_t cycle = 0; cycle < series.size(); ++cycle) {
        const ReplicateSpread s = series[cycle].spread();
        if (s.n > 0) line.points.push_back({static_cast<double>(cycle + 1), s});
      }
      chart.lines.push_back(std::move(line));
    }
    charts.push_back(std::move(chart));
  }
  return charts;
}

}  // namespace kivra::batch
