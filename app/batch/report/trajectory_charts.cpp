/*
 * Builds the trajectory charts of one measure. Each combination with a detailed table, and the
 * folder's own table, becomes a line of binned points. Each line is smoothed by a centred moving
 * average whose window follows from the longest trajectory. Lines are dealt into charts of at most
 * kMostLines each. When there are several parts, they share one y range and carry every part's
 * legend. reported_trajectories picks the measures, smoothing_half_width and smooth give the
 * window and its values, and trajectory_charts puts them together.
 */
#include "app/batch/report/trajectory_charts.h"

#include <algorithm>
#include <cmath>

#include "app/batch/report/outcome_charts.h"

namespace kivra::batch {

// A measure is charted only when some run's detailed table filled it.
std::vector<std::size_t> reported_trajectories(const FolderResults& r) {
  std::vector<std::size_t> shown;
  for (std::size_t m = 0; m < kMeasureCount; ++m)
    if (r.in_details[m]) shown.push_back(m);
  return shown;
}

std::size_t smoothing_half_width(std::size_t cycles) {
  // Below 10 cycles nothing is smoothed. Otherwise the half width is about a hundredth of the
  // cycles, at least 1: 250 cycles give lround(2.5) = 3, and 1200 give 12.
  if (cycles < 10) return 0;
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(static_cast<double>(cycles) / 100)));
}

void smooth(std::vector<ChartPoint>& points, std::size_t half_width) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The window is cut at both ends rather than padded, so the ends average fewer points. With
    // half width 2, point 0 averages points 0 to 2.
    const std::size_t first = i > half_width ? i - half_width : 0;
    const std::size_t end = std::min(points.size(), i + half_width + 1);
    double means = 0, sds = 0;
    std::size_t with_sd = 0;
    for (std::size_t j = first; j < end; ++j) {
      // Points from CycleBins::points() always carry a mean. An SD may be NaN, so SDs are averaged
      // only over the points that have one.
      means += points[j].spread.mean;
      if (std::isnan(points[j].spread.sd)) continue;
      sds += points[j].spread.sd;
      ++with_sd;
    }
    points[i].smoothed_mean = means / static_cast<double>(end - first);
    // A window with no SD at all leaves the smoothed band undefined.
    points[i].smoothed_sd = with_sd > 0 ? sds / static_cast<double>(with_sd) : kNoNumber;
  }
}

namespace {

std::string cycles_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " cycle" : " cycles"); }

// What the thick and the thin lines are, said under the chart.
std::string smoothing_note(std::size_t half_width, std::size_t most_cycles_per_point) {
  // A half width of 0 is what smoothing_half_width gives below 10 cycles. Otherwise the window
  // spans 2 * half_width + 1 cycles, for example 7 for a half width of 3.
  std::string note = half_width == 0 ? "Too few cycles to smooth: the thick line is the mean at each cycle"
                                     : "Thick: the mean smoothed by a centred moving average over " +
                                           cycles_text(2 * half_width + 1) + " (" + std::to_string(half_width) +
                                           " on either side, fewer at the ends), in the band of one SD around it, "
                                           "smoothed alike; thin: the mean at each cycle";
  // Binned trajectories are noted, so the reader knows a point can stand for several cycles.
  if (most_cycles_per_point > 1)
    note += " (in runs as long as these, each point is the mean of " + cycles_text(most_cycles_per_point) + ")";
  return note + ".";
}

}  // namespace

std::vector<ChartModel> trajectory_charts(const FolderResults& r, std::size_t measure) {
  const Measure& m = measures()[measure];
  std::vector<const ReportCombination*> drawn;
  for (const ReportCombination& c : r.combinations)
    if (c.with_details > 0) drawn.push_back(&c);
  // The folder's table comes after the combinations, so the cap drops it first.
  if (r.folder_table) drawn.push_back(&*r.folder_table);
  if (drawn.size() > kMostTrajectories) drawn.resize(kMostTrajectories);

  // One window for every line, from the longest: lines of a chart are smoothed alike.
  std::size_t longest = 0, most_per_point = 1;
  for (const ReportCombination* c : drawn) {
    longest = std::max(longest, c->trajectory[measure].cycles());
    // most_per_point is the coarsest binning among the lines, which the note reports.
    most_per_point = std::max(most_per_point, c->trajectory[measure].cycles_per_point());
  }
  const std::size_t half_width = smoothing_half_width(longest);

  // Every combination's line, with its colour, before they are parted.
  std::vector<ChartLine> lines;
  bool same_runs = true;
  for (const ReportCombination* c : drawn) same_runs = same_runs && c->with_details == drawn.front()->with_details;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const ReportCombination& c = *drawn[i];
    ChartLine line;
    line.colour = i;
    // The folder's table is told apart by its address. It has no combination, so its key values
    // read "unknown".
    const bool known = &c != (r.folder_table ? &*r.folder_table : nullptr);
    for (std::size_t k = 0; k < r.keys.size(); ++k)
      line.key_values.push_back(known ? r.keys[k].values[c.value[k]] : "unknown");
    line.label = known ? combination_label(r, c) : "the folder's detailed table";
    // The number of runs is said only where it differs between the lines.
    if (!same_runs) line.label += " (" + std::to_string(c.with_details) + (c.with_details == 1 ? " run)" : " runs)");
    const CycleBins& bins = c.trajectory[measure];
    line.points = bins.points();
    const std::size_t per_point = bins.cycles_per_point();
    // The window is in cycles and is turned into points: a half width of 12 over points of 4
    // cycles each is lround(3) = 3 points.
    smooth(line.points, static_cast<std::size_t>(std::lround(static_cast<double>(half_width) / per_point)));
    lines.push_back(std::move(line));
  }

  // Ceiling division, so the last chart may hold fewer lines; no lines give no charts at all.
  const std::size_t groups = (lines.size() + kMostLines - 1) / kMostLines;
  std::vector<std::vector<std::string>> legends(groups);
  std::optional<std::pair<double, double>> y_range;
  if (groups > 1) {
    // All parts on one scale: the range of every line's raw and smoothed band.
    double low = INFINITY, high = -INFINITY;
    for (const ChartLine& line : lines)
      for (const ChartPoint& p : line.points)
        for (double v : {p.spread.mean, band_low(p, Band::sd), band_high(p, Band::sd), smoothed_low(p),
                         smoothed_high(p)})
          if (!std::isnan(v)) low = std::min(low, v), high = std::max(high, v);
    // y_range stays empty when no value is a number. A chart that is not split gets none either,
    // leaving its axis to fit its own lines.
    if (low <= high) y_range = std::pair(low, high);
    // Every part gets the legends of all parts, grouped as the charts split them.
    for (std::size_t i = 0; i < lines.size(); ++i) legends[i / kMostLines].push_back(lines[i].label);
  }
  std::vector<ChartModel> charts;
  for (std::size_t g = 0; g < groups; ++g) {
    ChartModel chart;
    // Names gain "_1", "_2" and so on only when split; an unsplit chart keeps "trajectory_" and
    // the detail column.
    chart.name = std::string("trajectory_") + m.detail_column + (groups > 1 ? "_" + std::to_string(g + 1) : "");
    chart.title = m.title;
    if (groups > 1) chart.title += " (" + std::to_string(g + 1) + " of " + std::to_string(groups) + ")";
    chart.note = smoothing_note(half_width, most_per_point);
    chart.x_title = "cycle";
    chart.x_column = "cycle";
    chart.y_title = m.unit;
    chart.scale = m.scale;
    // Trajectories draw a band of one SD around each mean, not a confidence interval.
    chart.band = Band::sd;
    chart.smoothed = true;
    chart.y_range = y_range;
    if (groups > 1) chart.part_legends = legends;
    for (const ReportKey& k : r.keys) chart.line_keys.push_back(k.name);
    // Legends and the y range are taken before this loop, because the lines are moved out here.
    const std::size_t first = g * kMostLines, end = std::min(lines.size(), first + kMostLines);
    for (std::size_t i = first; i < end; ++i) chart.lines.push_back(std::move(lines[i]));
    charts.push_back(std::move(chart));
  }
  return charts;
}

}  // namespace kivra::batch
