#pragma once
// Regimes, not only means: an evolutionary run often ends in one of two
// regimes (norms established or collapsed) by chance, which a mean with its
// interval hides. For each point (combination of the keys' values) the
// report gives the runs split at a threshold of the regime outcome and how
// many were still changing at their end; for each pair of keys a phase
// diagram of that outcome's mean and share at or above the threshold; and
// for every outcome its runs as dots, point by point.

#include <optional>
#include <string>
#include <vector>

#include "report/folder_results.h"
#include "report/regime_choices.h"
#include "report/outcome_regimes.h"
#include "report/phase_diagram.h"

namespace kivra::batch {

struct RegimeTable {
  std::string name;  // of its CSV file, without ".csv": "regimes_C_in_CA"
  RegimeChoices choices;
  std::optional<double> trend_threshold;  // as the page states it; nothing: no run is flagged
  std::vector<std::string> keys;
  struct Row {
    std::vector<std::string> key_values;
    report::ThresholdSplit split;
    std::size_t with_trend = 0;      // runs whose detailed table gave the trend
    std::size_t still_changing = 0;  // of those, runs beyond the trend threshold
  };
  std::vector<Row> rows;  // one per point, in the points' order
  std::size_t with_trend = 0, still_changing = 0;  // over all points
};

RegimeTable regime_table(const FolderResults& r, const RegimeChoices& choices);

// The regime outcome over two keys; with more keys swept, the runs of every
// value of the others fall into the same cell.
struct PhaseChart {
  std::string name;  // "phase_C_in_CA_pd.DC_ca.metanorms"
  std::string title;
  std::string note;  // said under the picture
  std::string x_key, y_key;
  std::vector<std::string> x_labels, y_labels;  // of each column, of each row
  double threshold;
  report::PhaseDiagram diagram;
};

// Most pairs of keys given a phase diagram (every pair of four keys).
inline constexpr std::size_t kMostPhasePairs = 6;

// A diagram for each pair of keys, in the keys' order; none below two keys.
std::vector<PhaseChart> phase_charts(const FolderResults& r, const RegimeChoices& choices);

// Each point's runs as dots, in a column of their own.
struct StripColumn {
  std::string label;          // the point's values, "5, 1"
  std::size_t runs = 0;       // its runs that gave a number
  std::vector<double> drawn;  // their values, or as many as are drawn, spread over them in run order
};

struct StripChart {
  std::string name;  // of the picture: "distribution_C_in_CA" ("_2", "_3" for later parts)
  std::string data;  // the CSV file that holds every run's value, without ".csv"
  std::string title, note, x_title, y_title;
  Scale scale = Scale::free;
  std::optional<double> threshold;  // drawn, and the dots coloured by side, on the regime outcome
  std::vector<StripColumn> columns;
};

inline constexpr std::size_t kMostStripColumns = 24;  // points in one picture
inline constexpr std::size_t kMostStripDots = 150;    // dots drawn of one point
inline constexpr const char* kRunOutcomesFile = "run_outcomes";

// The strips of a measure's outcome: kMostStripColumns points a picture, up
// to as many points as the trajectories draw.
std::vector<StripChart> strip_charts(const FolderResults& r, std::size_t measure, const RegimeChoices& choices);

// The values drawn of `values`: all up to `most`, else `most` of them spread
// evenly over their order, the first and the last among them.
std::vector<double> drawn_values(const std::vector<double>& values, std::size_t most);

}  // namespace kivra::batch
