/*
 * Builds the report's regime views from a folder's results. regime_table counts, for each
 * combination, the runs at or above the threshold and the runs still changing in their last fifth.
 * phase_charts fills a PhaseDiagram with every run for each pair of keys, up to kMostPhasePairs.
 * strip_charts gives each combination a column of its runs' values, thinned and split over several
 * charts, and axis_of turns a key's values into a diagram's columns.
 */
#include "report/regime_model.h"

#include <cmath>

#include "report/chart_csv.h"
#include "report/outcome_charts.h"
#include "report/trajectory_charts.h"
#include "report/trajectory_trend.h"

namespace kivra::batch {

namespace {

// The combination's runs' values of the measure, NaN dropped.
std::vector<double> numbers_of(const ReportCombination& c, std::size_t measure) {
  std::vector<double> v;
  for (const RunOutcomes& o : c.runs)
    if (!std::isnan(o[measure])) v.push_back(o[measure]);
  return v;
}

// The columns of a sampled key with more values than this: equal bins of its range.
constexpr std::size_t kPhaseBins = 8;

// One axis of a phase diagram: a column for each value of the key, labelled
// with it, or a sampled key's range cut into bins labelled "LO to HI".
report::PhaseAxis axis_of(const ReportKey& key, std::vector<std::string>& labels) {
  const std::vector<double> at = key_positions(key);
  // A key with a range and more than kPhaseBins positions is cut into equal bins; any other key
  // gets a column for each value.
  if (key.range && at.size() > kPhaseBins) {
    // An integer's cell reaches half a unit beyond it, so that the ends' values are in the end bins whole.
    const bool whole = key.range->key.kind != study::KeyKind::real;
    const bool log = key.range->scale == study::RangeScale::log;
    // An integer range widens by half a unit on each side, so 1 to 10 gives 0.5 to 10.5. On a log
    // scale the low end is at least low / 1.5, so low 1 gives max(0.5, 0.667) = 0.667 and stays
    // positive.
    const double low = whole ? (log ? std::max(key.range->low - 0.5, key.range->low / 1.5) : key.range->low - 0.5)
                             : key.range->low;
    const double high = whole ? key.range->high + 0.5 : key.range->high;
    report::PhaseAxis axis = report::PhaseAxis::of_range(low, high, kPhaseBins, log);
    for (std::size_t c = 0; c < axis.size(); ++c)
      labels.push_back(csv_number(axis.lower(c)) + " to " + csv_number(axis.upper(c)));
    return axis;
  }
  report::PhaseAxis axis = report::PhaseAxis::of_values(at);
  // Labels start empty and each value writes its text into its column; values that are equal share
  // a column, and the later text stays.
  labels.assign(axis.size(), "");
  for (std::size_t v = 0; v < at.size(); ++v)
    if (const std::optional<std::size_t> column = axis.column_of(at[v])) labels[*column] = key.values[v];
  return axis;
}

}  // namespace

RegimeTable regime_table(const FolderResults& r, const RegimeChoices& choices) {
  RegimeTable t;
  t.name = "regimes_" + outcome_name(choices.measure);
  t.choices = choices;
  t.trend_threshold = trend_threshold_of(choices);
  for (const ReportKey& k : r.keys) t.keys.push_back(k.name);
  for (const ReportCombination& c : r.combinations) {
    RegimeTable::Row row;
    row.key_values = values_of_point(r, c);
    row.split = report::split_at(numbers_of(c, choices.measure), choices.threshold);
    // with_trend counts the runs that have a last-fifth change; still_changing grows only when a
    // trend threshold is known.
    for (double change : c.last_fifth_change) {
      if (std::isnan(change)) continue;
      ++row.with_trend;
      if (t.trend_threshold && report::still_changing(change, *t.trend_threshold)) ++row.still_changing;
    }
    t.with_trend += row.with_trend;
    t.still_changing += row.still_changing;
    t.rows.push_back(std::move(row));
  }
  return t;
}

std::vector<PhaseChart> phase_charts(const FolderResults& r, const RegimeChoices& choices) {
  std::vector<PhaseChart> charts;
  const Measure& m = measures()[choices.measure];
  for (std::size_t a = 0; a < r.keys.size(); ++a)
    for (std::size_t b = a + 1; b < r.keys.size() && charts.size() < kMostPhasePairs; ++b) {
      std::vector<std::string> x_labels, y_labels;
      report::PhaseAxis x = axis_of(r.keys[a], x_labels);
      report::PhaseAxis y = axis_of(r.keys[b], y_labels);
      PhaseChart chart{"phase_" + outcome_name(choices.measure) + "_" + file_name_part(r.keys[a].name) + "_" +
                           file_name_part(r.keys[b].name),
                       m.title,
                       "",
                       r.keys[a].name,
                       r.keys[b].name,
                       std::move(x_labels),
                       std::move(y_labels),
                       choices.threshold,
                       report::PhaseDiagram(std::move(x), std::move(y), choices.threshold)};
      if (r.keys.size() > 2)
        chart.note = "Each cell holds the runs of every value of the other keys.";
      const std::vector<double> at_a = key_positions(r.keys[a]), at_b = key_positions(r.keys[b]);
      for (const ReportCombination& c : r.combinations)
        for (const RunOutcomes& o : c.runs) chart.diagram.add(at_a[c.value[a]], at_b[c.value[b]], o[choices.measure]);
      charts.push_back(std::move(chart));
    }
  return charts;
}

std::vector<double> drawn_values(const std::vector<double>& values, std::size_t most) {
  if (values.size() <= most) return values;
  std::vector<double> drawn;
  // Picks `most` values evenly by index, the first and last included: 10 values with most 4 give
  // indices 0, 3, 6, 9.
  for (std::size_t i = 0; i < most; ++i) drawn.push_back(values[i * (values.size() - 1) / (most - 1)]);
  return drawn;
}

std::vector<StripChart> strip_charts(const FolderResults& r, std::size_t measure, const RegimeChoices& choices) {
  const Measure& m = measures()[measure];
  std::vector<StripColumn> columns;
  std::size_t thinned = 0;
  for (const ReportCombination& c : r.combinations) {
    // At most kMostTrajectories combinations get a column; the note says how many points were
    // shown.
    if (columns.size() == kMostTrajectories) break;
    const std::vector<double> values = numbers_of(c, measure);
    std::string label;
    for (const std::string& v : values_of_point(r, c)) label += (label.empty() ? "" : ", ") + v;
    columns.push_back({label.empty() ? "all runs" : label, values.size(), drawn_values(values, kMostStripDots)});
    // Adds 1 for each point whose dots were thinned.
    thinned += values.size() > kMostStripDots;
  }
  std::string x_title;
  for (const ReportKey& k : r.keys) x_title += (x_title.empty() ? "" : ", ") + k.name;
  std::string note = "Each dot is a run";
  if (thinned > 0)
    note += "; of a point with more than " + std::to_string(kMostStripDots) + " runs, " +
            std::to_string(kMostStripDots) + " spread over them in run order are drawn";
  note += ".";
  if (r.combinations.size() > columns.size())
    note += " The first " + std::to_string(columns.size()) + " of " + std::to_string(r.combinations.size()) +
            " points.";
  note += " The file holds every run's value.";

  std::vector<StripChart> charts;
  // Rounds up: 13 columns at 6 per chart would give 3 charts.
  const std::size_t parts = (columns.size() + kMostStripColumns - 1) / kMostStripColumns;
  for (std::size_t p = 0; p < parts; ++p) {
    StripChart chart;
    chart.name = "distribution_" + outcome_name(measure) + (p ? "_" + std::to_string(p + 1) : "");
    chart.data = kRunOutcomesFile;
    chart.title = std::string(m.title) + ": each run" +
                  (parts > 1 ? " (" + std::to_string(p + 1) + " of " + std::to_string(parts) + ")" : "");
    chart.note = note;
    chart.x_title = x_title.empty() ? "runs" : x_title;
    chart.y_title = m.unit;
    chart.scale = m.scale;
    // Only the chart of the regime outcome marks the threshold.
    if (measure == choices.measure) chart.threshold = choices.threshold;
    const std::size_t end = std::min(columns.size(), (p + 1) * kMostStripColumns);
    chart.columns.assign(columns.begin() + static_cast<std::ptrdiff_t>(p * kMostStripColumns),
                         columns.begin() + static_cast<std::ptrdiff_t>(end));
    charts.push_back(std::move(chart));
  }
  return charts;
}

}  // namespace kivra::batch
