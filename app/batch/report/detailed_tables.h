#pragma once
// The detailed tables of a combination's runs, read row by row in step: at
// each cycle, every measure's values over the runs that reached it go into
// the combination's trajectories at once. Memory holds a row of each table,
// never a table, so it does not grow with the tables' length.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/batch/report/cycle_bins.h"
#include "app/batch/report/measures.h"

namespace kivra::batch {

using Trajectories = std::array<CycleBins, kMeasureCount>;

struct TablesRead {
  std::vector<bool> read;             // for each table: it had its header and at least one row
  std::vector<double> agents_at_end;  // for each table: the number of agents in its last row
  std::array<bool, kMeasureCount> filled{};  // some table gives the measure a number
  std::string failure;                // why the tables could not be read together ("" when they could)
};

// Reads `files` in step, adding each cycle to `trajectories` (null: only
// their last rows are wanted). A table that is missing, not a plain file, or
// without rows is no failure: its run has no trajectory. The tables are open
// at once: when the system will not give that many (ulimit -n), `failure`
// says so.
TablesRead read_tables_in_step(const std::vector<std::filesystem::path>& files, char decimal_separator,
                               Trajectories* trajectories);

}  // namespace kivra::batch
