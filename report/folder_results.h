#pragma once
// The results a report is made of, read from a folder: of a sweep, the runs
// that pass the same check as --collect's (run.done, the plan, the summary
// line of the run's seed), each with the numbers of its summary line and, when
// it saved one, its detailed table cycle by cycle; of a folder of single runs
// (no plan), the lines of its kivramr.dat as they stand. Nothing here draws.

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "report/detailed_tables.h"
#include "report/measures.h"
#include "report/replicate_statistics.h"
#include "study/study_plan.h"
#include "settings/settings_file.h"

namespace kivra::batch {

// A key that takes several values across the runs, in the order the sweep
// gives them.
struct ReportKey {
  std::string name;  // "pd.DC"; a summary column ("DC") in a folder of single runs
  std::vector<std::string> values;  // of a sampled design: every value drawn, in increasing order
  std::optional<study::KeyRange> range = std::nullopt;  // of a sampled design: the range the values were drawn over
};

// The outcomes of one run, by measure; no number where the run left the field empty.
using RunOutcomes = std::array<double, kMeasureCount>;

// One combination of the keys' values and what its runs gave.
struct ReportCombination {
  std::vector<std::size_t> value;  // for each key, the index of its value
  std::size_t planned = 0;         // runs the plan gives it (of replicates until sure: those its rounds needed)
  std::vector<RunOutcomes> runs;   // one per verified run, in run order
  std::size_t with_details = 0;    // runs whose detailed table was read
  // For each measure, cycle by cycle over the runs with a detailed table that
  // reached the cycle; kept for the combinations whose trajectories the page
  // draws (trajectory_charts.h), empty for the others.
  Trajectories trajectory;
  std::vector<std::size_t> run_numbers{};  // for each of runs: its index in the sweep, or its line of the summary (from 1)
  // For each of runs: the rise of FolderResults::trend_measure over the last
  // fifth of its detailed table; no number without a whole table.
  std::vector<double> last_fifth_change{};
};

// A verified run of a sweep and the build that ran it, as its run.done records it.
struct RunBuild {
  std::size_t run = 0;
  uint32_t seed = 0;
  std::string build;  // "" when the record is of version 1.0, which named no build
};

struct FolderResults {
  bool sweep = true;                // false: a folder of single runs, with no plan
  bool sampled = false;             // a sweep of a sampled design: each combination is one drawn point
  std::optional<study::StudyPlan> plan;
  std::vector<ReportKey> keys;
  std::vector<ReportCombination> combinations;
  std::size_t planned_runs = 0;     // of a sweep; of single runs, the summary's lines
  std::size_t verified_runs = 0;    // runs whose numbers are used
  std::vector<std::string> not_used;       // each run left out and why, in run order
  std::vector<RunBuild> builds;            // of a sweep: each verified run's build, in run order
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
  std::size_t trend_measure = 0;    // the measure whose trend each run's detailed table gives
  // Of replicates until sure: where each point stood when read (the replicates
  // its rounds needed, the half width they gave) and the points that reached
  // M. A run its rounds did not need was never planned to be made, and is
  // neither read nor missing.
  std::optional<study::StudyStanding> until_sure;
};

struct FolderRead {
  int code = 0;         // 0 read; 2 the folder holds no sweep and no run; 1 it could not be read
  std::string message;  // why not
  std::optional<FolderResults> results;
};

// Told when the reading of a study's runs begins (0 read) and after each run.
using ReadProgress = std::function<void(std::size_t read, std::size_t total)>;

// Reads `dir`, with each run's trend of the measure `trend_measure`, telling
// `progress` (when set) how far it is.
FolderRead read_folder_results(const std::filesystem::path& dir, char decimal_separator,
                               const ReadProgress& progress = nullptr, std::size_t trend_measure = 0);

// "pd.DC=5, ca.metanorms=1": the values of a combination.
std::string combination_label(const FolderResults& r, const ReportCombination& c);

// The value of each key at a combination, in the keys' order.
std::vector<std::string> values_of_point(const FolderResults& r, const ReportCombination& c);

// The positions of a key's values on a chart's axis: the values themselves
// when all are numbers, else 0, 1, 2, ...
std::vector<double> key_positions(const ReportKey& key);

}  // namespace kivra::batch
