#pragma once
// The results a report is made of, read from a folder: of a sweep, the runs
// that pass the same check as --collect's (run.done, the plan, the summary
// line of the run's seed), each with the numbers of its summary line and, when
// it saved one, its detailed table cycle by cycle; of a folder of single runs
// (no plan), the lines of its kivramr.dat as they stand. Nothing here draws.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/batch/report/detailed_tables.h"
#include "app/batch/report/measures.h"
#include "app/batch/report/replicate_statistics.h"
#include "app/batch/sweep_plan.h"
#include "settings/settings_file.h"

namespace kivra::batch {

// A key that takes several values across the runs, in the order the sweep
// gives them.
struct ReportKey {
  std::string name;  // "pd.DC"; a summary column ("DC") in a folder of single runs
  std::vector<std::string> values;
};

// The outcomes of one run, by measure; no number where the run left the field empty.
using RunOutcomes = std::array<double, kMeasureCount>;

// One combination of the keys' values and what its runs gave.
struct ReportCombination {
  std::vector<std::size_t> value;  // for each key, the index of its value
  std::size_t planned = 0;         // runs the plan gives it
  std::vector<RunOutcomes> runs;   // one per verified run, in run order
  std::size_t with_details = 0;    // runs whose detailed table was read
  // For each measure, cycle by cycle over the runs with a detailed table that
  // reached the cycle; kept for the combinations whose trajectories the page
  // draws (trajectory_charts.h), empty for the others.
  Trajectories trajectory;
};

struct FolderResults {
  bool sweep = true;                // false: a folder of single runs, with no plan
  std::optional<SweepPlan> plan;
  std::vector<ReportKey> keys;
  std::vector<ReportCombination> combinations;
  std::size_t planned_runs = 0;     // of a sweep; of single runs, the summary's lines
  std::size_t verified_runs = 0;    // runs whose numbers are used
  std::vector<std::string> not_used;       // each run left out and why, in run order
  std::vector<std::string> notes;          // anything else the reader should know
  std::vector<SettingValue> changed;       // settings that differ from the defaults (a sweep)
  std::vector<SettingValue> parameters;    // the summary's parameter columns that all runs share (single runs)
  int32_t cycles = 0;               // the cycles the plan gives a run (0: unknown)
  uint32_t seed = 0;                // the sweep's first seed (0 for single runs): the bootstrap intervals' source
  std::size_t ended_early = 0;      // runs whose population fell to two agents before the last cycle
  // Of a folder of several single runs: its detailed table, written by the
  // last run that saved one, which the summary cannot tell.
  std::optional<ReportCombination> folder_table;
  std::array<bool, kMeasureCount> in_summary{};  // some run's summary fills the measure
  std::array<bool, kMeasureCount> in_details{};  // some run's detailed table fills it
};

struct FolderRead {
  int code = 0;         // 0 read; 2 the folder holds no sweep and no run; 1 it could not be read
  std::string message;  // why not
  std::optional<FolderResults> results;
};

// Reads `dir`; progress over the runs goes to `progress` (null: quiet).
FolderRead read_folder_results(const std::filesystem::path& dir, char decimal_separator, std::ostream* progress);

// "pd.DC=5, ca.metanorms=1": the values of a combination.
std::string combination_label(const FolderResults& r, const ReportCombination& c);

// The positions of a key's values on a chart's axis: the values themselves
// when all are numbers, else 0, 1, 2, ...
std::vector<double> key_positions(const ReportKey& key);

}  // namespace kivra::batch
