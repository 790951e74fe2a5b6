#pragma once
// The detailed tables of a combination's runs, read row by row in step: at
// each cycle, every measure's values over the runs that reached it go into
// the combination's trajectories at once. Memory holds a row of each table,
// never a table, so it does not grow with the tables' length.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "report/cycle_bins.h"
#include "report/measures.h"

namespace kivra::batch {

using Trajectories = std::array<CycleBins, kMeasureCount>;

// The trend of one measure over the last fifth of each table, for tables
// whose number of rows is known beforehand (the cycles their run's summary
// line gives; 0: unknown, no trend).
struct TrendWanted {
  std::size_t measure;
  std::vector<std::size_t> rows;  // for each table
};

struct TablesRead {
  std::vector<bool> read;             // for each table: it had its header and at least one row
  std::vector<double> agents_at_end;  // for each table: the number of agents in its last row
  std::vector<double> last_fifth_change;  // for each table, with a TrendWanted: the measure's rise over its last fifth
  std::array<bool, kMeasureCount> filled{};  // some table gives the measure a number
  std::string failure;                // why the tables could not be read together ("" when they could)
};

// Reads `files` in step, adding each cycle to `trajectories` (null: only
// their last rows are wanted). A table that is missing, not a plain file, or
// without rows is no failure: its run has no trajectory. The tables are open
// at once: when the system will not give that many (ulimit -n), `failure`
// says so. With `trend`, each table's trend too (report/trajectory_trend.h).
TablesRead read_tables_in_step(const std::vector<std::filesystem::path>& files, char decimal_separator,
                               Trajectories* trajectories, const TrendWanted* trend = nullptr);

}  // namespace kivra::batch
