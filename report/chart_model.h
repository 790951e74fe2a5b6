#pragma once
// A chart of a report as numbers: lines of points, each point the mean of
// some runs with a band around it (a 95 % confidence interval, or one
// standard deviation), and for trajectories the same smoothed. The picture,
// the page's table and the CSV file beside the chart are all made from this,
// so that they show the same numbers.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/measures.h"
#include "report/replicate_statistics.h"

namespace kivra::batch {

enum class Band {
  ci95,  // the 95 % confidence interval of the mean
  sd,    // mean -/+ one standard deviation
};

struct ChartPoint {
  double x;
  ReplicateSpread spread;
  // Of a smoothed chart: the moving averages of the means and of the SDs
  // around this point.
  double smoothed_mean = kNoNumber;
  double smoothed_sd = kNoNumber;
};

// The band's edges at a point; no number where the band is not defined (fewer than two runs).
double band_low(const ChartPoint& p, Band band);
double band_high(const ChartPoint& p, Band band);
// The smoothed band's edges: the smoothed mean -/+ the smoothed SD.
double smoothed_low(const ChartPoint& p);
double smoothed_high(const ChartPoint& p);

inline constexpr std::size_t kMostScatterDots = 2000;

struct ChartLine {
  std::vector<std::string> key_values;  // the line's value of each of ChartModel::line_keys
  std::string label;                    // for the legend
  std::size_t colour = 0;               // its colour's place in the palette: one per combination across a split chart's parts
  std::vector<ChartPoint> points;       // in the order of x
};

struct ChartModel {
  std::string name;     // of its CSV file, without ".csv"
  std::string title;
  std::string note;     // said under the chart
  std::string x_title, y_title;
  std::string x_column;                                  // the CSV's column of x: the key, or "cycle"
  std::vector<std::pair<double, std::string>> x_labels;  // a label at each value; empty: a numbered axis
  std::vector<std::string> line_keys;                    // the keys that tell the lines apart
  Scale scale = Scale::free;
  Band band = Band::ci95;
  bool smoothed = false;  // the points carry smoothed means and SDs (trajectories)
  // Dots without a line or band: one per point of a sampled design. The
  // picture draws at most kMostScatterDots of them, evenly spread over the
  // points; the CSV file holds them all.
  bool scatter = false;
  bool x_log = false;  // of a scatter: the key's range is on a logarithmic scale
  std::vector<ChartLine> lines;
  // Of a chart split in parts ("1 of 2"): the y axis's range over every part,
  // and every part's legend, so that all parts are drawn to one scale and
  // laid out alike.
  std::optional<std::pair<double, double>> y_range;
  std::vector<std::vector<std::string>> part_legends;
};

// The numbers of one measure for every combination, as the page's table and
// its CSV file give them.
struct OutcomeTable {
  std::string name;  // of its CSV file, without ".csv"
  std::size_t measure;
  std::vector<std::string> keys;
  struct Row {
    std::vector<std::string> key_values;
    ReplicateSpread spread;
  };
  std::vector<Row> rows;
};

}  // namespace kivra::batch
