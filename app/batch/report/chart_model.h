#pragma once
// A chart of a report as numbers: lines of points, each point the mean of
// some runs with a band around it (a 95 % confidence interval, or one
// standard deviation). The picture, the page's table and the CSV file beside
// the chart are all made from this, so that they show the same numbers.

#include <string>
#include <utility>
#include <vector>

#include "app/batch/report/measures.h"
#include "app/batch/report/replicate_statistics.h"

namespace kivra::batch {

enum class Band {
  ci95,  // mean -/+ the 95 % confidence interval's half-width
  sd,    // mean -/+ one standard deviation
};

struct ChartPoint {
  double x;
  ReplicateSpread spread;
};

// The band's edges at a point; no number where the band is not defined (fewer than two runs).
double band_low(const ChartPoint& p, Band band);
double band_high(const ChartPoint& p, Band band);

struct ChartLine {
  std::vector<std::string> key_values;  // the line's value of each of ChartModel::line_keys
  std::string label;                    // for the legend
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
  std::vector<ChartLine> lines;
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
