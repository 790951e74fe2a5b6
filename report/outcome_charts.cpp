/*
 * Turns a folder's results into the chart models and tables of one measure's outcomes.
 * reported_outcomes chooses the measures. outcome_charts makes one chart per key: for a grid, a
 * line for each combination of the other keys, or one pooled line when there are more than
 * kMostLines; for a sampled design, scatter_charts makes one dot per point. outcome_table gives
 * one row per combination. A table row and an unpooled chart point of the same runs have the same
 * description, so their seeded intervals match.
 */
#include "report/outcome_charts.h"

#include <algorithm>
#include <map>

#include "report/regime_choices.h"
#include "report/bootstrap_interval.h"

namespace kivra::batch {

std::string file_name_part(const std::string& text) {
  std::string name;
  for (char c : text) {
    // Any character other than an ASCII letter, digit, '.', '-' or '_' becomes '_': "pd DC/2"
    // gives "pd_DC_2".
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    name += plain ? c : '_';
  }
  return name;
}

std::vector<std::size_t> reported_outcomes(const FolderResults& r) {
  std::vector<std::size_t> shown;
  for (std::size_t m = 0; m < kMeasureCount; ++m)
    if (r.in_summary[m] || (m == kAgentsMeasure && r.in_details[m])) shown.push_back(m);
  return shown;
}

namespace {

std::vector<double> values_of(const ReportCombination& c, std::size_t measure) {
  std::vector<double> v;
  // One value per run, including runs that hold no number for the measure.
  for (const RunOutcomes& o : c.runs) v.push_back(o[measure]);
  return v;
}

// The spread of a measure's outcome over some runs, described by the values
// of the keys they share ("pd.DC=5;ca.metanorms=*"): a measure with bounds
// (a share, a trait) has a bootstrap interval, seeded from the study's seed
// and that description, so that a table's row and a chart's point of the
// same runs agree; the others Student's t.
ReplicateSpread outcome_spread(const FolderResults& r, std::size_t measure, const std::vector<double>& values,
                               const std::string& runs) {
  const Measure& m = measures()[measure];
  if (m.scale == Scale::free) return spread_of(values);
  return report::bootstrap_spread_of(values, report::interval_seed(r.seed, std::string(m.detail_column) + "|" + runs));
}

std::string runs_described(const FolderResults& r, const std::vector<std::string>& values) {
  std::string text;
  // values[k] is key k's value or "*", joined as "pd.DC=5;ca.metanorms=*".
  for (std::size_t k = 0; k < r.keys.size(); ++k) text += (k ? ";" : "") + r.keys[k].name + "=" + values[k];
  return text;
}

}  // namespace

// The points of a sampled design each at its own values: the outcome's mean
// over each point's replicates against each key, as dots.
std::vector<ChartModel> scatter_charts(const FolderResults& r, std::size_t measure) {
  std::vector<ChartModel> charts;
  const Measure& m = measures()[measure];
  // Each point's spread once, for every key's chart: Student's t, as a
  // bootstrap per point of a large study would take long and the dots draw means.
  std::vector<ReplicateSpread> spreads;
  // spreads[p] belongs to r.combinations[p], so the dots below index both alike.
  for (const ReportCombination& c : r.combinations) spreads.push_back(spread_of(values_of(c, measure)));
  for (std::size_t k = 0; k < r.keys.size(); ++k) {
    const ReportKey& key = r.keys[k];
    const std::vector<double> at = key_positions(key);
    ChartModel chart;
    chart.name = std::string("outcome_") + outcome_name(measure) + "_by_" + file_name_part(key.name);
    chart.title = m.title;
    chart.x_title = key.name;
    chart.x_column = key.name;
    chart.y_title = m.unit;
    chart.scale = m.scale;
    chart.scatter = true;
    // A log axis only for a key whose drawn range had a log scale; grid keys have no range.
    chart.x_log = key.range && key.range->scale == study::RangeScale::log;
    ChartLine line;
    line.label = "a point's mean over its runs";
    for (std::size_t p = 0; p < r.combinations.size(); ++p)
      if (spreads[p].n > 0) line.points.push_back({at[r.combinations[p].value[k]], spreads[p]});
    // Stable, so dots at the same x keep the combinations' order.
    std::stable_sort(line.points.begin(), line.points.end(),
                     [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
    chart.note = "Each dot is a point of the design, at its value of " + key.name +
                 " and the mean of its runs, whatever the other keys.";
    // The note only tells of the limit: every point stays in the line.
    if (line.points.size() > kMostScatterDots)
      chart.note += " " + std::to_string(kMostScatterDots) + " of the " + std::to_string(line.points.size()) +
                    " points are drawn, evenly spread; the file has them all.";
    chart.lines.push_back(std::move(line));
    charts.push_back(std::move(chart));
  }
  return charts;
}

std::vector<ChartModel> outcome_charts(const FolderResults& r, std::size_t measure) {
  if (r.sampled) return scatter_charts(r, measure);
  std::vector<ChartModel> charts;
  const Measure& m = measures()[measure];
  for (std::size_t k = 0; k < r.keys.size(); ++k) {
    const ReportKey& key = r.keys[k];
    const std::vector<double> at = key_positions(key);
    ChartModel chart;
    chart.name = std::string("outcome_") + outcome_name(measure) + "_by_" +
                 file_name_part(key.name);
    chart.title = m.title;
    chart.x_title = key.name;
    chart.x_column = key.name;
    chart.y_title = m.unit;
    chart.scale = m.scale;
    chart.band = Band::ci95;
    for (std::size_t v = 0; v < key.values.size(); ++v) chart.x_labels.push_back({at[v], key.values[v]});

    // The other keys' values of every combination, in the combinations' order.
    std::vector<std::vector<std::size_t>> groups;
    std::map<std::vector<std::size_t>, std::size_t> group_of;
    for (const ReportCombination& c : r.combinations) {
      std::vector<std::size_t> others = c.value;
      others.erase(others.begin() + static_cast<std::ptrdiff_t>(k));
      // emplace succeeds only for a group not seen before, so groups keep first-seen order without
      // duplicates.
      if (group_of.emplace(others, groups.size()).second) groups.push_back(others);
    }
    const bool pooled = groups.size() > kMostLines;
    for (std::size_t o = 0; o < r.keys.size(); ++o)
      if (o != k) chart.line_keys.push_back(r.keys[o].name);
    if (pooled) {
      chart.note = "The other keys make " + std::to_string(groups.size()) +
                   " combinations, too many lines to read: the line is the mean over all runs at each value of " +
                   key.name + ", whatever the other keys; the table gives every combination.";
      // One empty group stands for all runs; the loops below then skip g and take every
      // combination.
      groups.assign(1, {});
    }
    for (const std::vector<std::size_t>& g : groups) {
      ChartLine line;
      // i walks g, which holds only the keys other than k.
      for (std::size_t o = 0, i = 0; o < r.keys.size(); ++o) {
        if (o == k) continue;
        line.key_values.push_back(pooled ? "all" : r.keys[o].values[g[i++]]);
        line.label += (line.label.empty() ? "" : ", ") + r.keys[o].name + "=" + line.key_values.back();
      }
      if (line.label.empty()) line.label = pooled ? "all runs" : m.title;
      if (pooled) line.label = "mean over the other keys";
      for (std::size_t v = 0; v < key.values.size(); ++v) {
        // Pooled, the other keys stay "*": with keys pd.DC and ca.metanorms and k = 0,
        // "pd.DC=5;ca.metanorms=*", a different seed from any single group's.
        std::vector<std::string> described(r.keys.size(), "*");
        described[k] = key.values[v];
        for (std::size_t o = 0, i = 0; o < r.keys.size() && !pooled; ++o)
          if (o != k) described[o] = r.keys[o].values[g[i++]];
        std::vector<double> values;
        for (const ReportCombination& c : r.combinations) {
          if (c.value[k] != v) continue;
          std::vector<std::size_t> others = c.value;
          others.erase(others.begin() + static_cast<std::ptrdiff_t>(k));
          // Unpooled, only the combinations whose other keys equal the line's group; pooled, every
          // combination at value v.
          if (!pooled && others != g) continue;
          const std::vector<double> more = values_of(c, measure);
          values.insert(values.end(), more.begin(), more.end());
        }
        const ReplicateSpread s = outcome_spread(r, measure, values, runs_described(r, described));
        // A value none of whose runs gives a number is left out of the line.
        if (s.n > 0) line.points.push_back({at[v], s});
      }
      std::stable_sort(line.points.begin(), line.points.end(),
                       [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
      // Each line's colour is its index among the chart's lines.
      line.colour = chart.lines.size();
      chart.lines.push_back(std::move(line));
    }
    charts.push_back(std::move(chart));
  }
  return charts;
}

OutcomeTable outcome_table(const FolderResults& r, std::size_t measure) {
  OutcomeTable t;
  t.name = std::string("outcome_") + outcome_name(measure);
  t.measure = measure;
  for (const ReportKey& k : r.keys) t.keys.push_back(k.name);
  for (const ReportCombination& c : r.combinations) {
    OutcomeTable::Row row;
    for (std::size_t k = 0; k < r.keys.size(); ++k) row.key_values.push_back(r.keys[k].values[c.value[k]]);
    // The description names every key's value, as an unpooled chart point does, so both get the
    // same bootstrap seed.
    row.spread = outcome_spread(r, measure, values_of(c, measure), runs_described(r, row.key_values));
    t.rows.push_back(std::move(row));
  }
  return t;
}

}  // namespace kivra::batch
