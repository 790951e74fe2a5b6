#pragma once
// The runs of a sweep: every combination of the swept values (the first sweep
// outermost) times the replicates, numbered from 0; run i uses seed S + i.

#include <cstdint>
#include <string>
#include <vector>

#include "app/batch/batch_options.h"

namespace kivra::batch {

struct PlannedRun {
  int index;
  uint32_t seed;
  std::vector<KeySetting> swept;  // one value per --sweep, in the sweeps' order
};

std::vector<PlannedRun> plan_runs(const std::vector<Sweep>& sweeps, int replicates, uint32_t first_seed);

// Whether this process runs the run, by the shard's index modulo count.
inline bool in_shard(const PlannedRun& run, const Shard& shard) { return run.index % shard.count == shard.index; }

// runs.tsv: a header "index, seed, SECTION.KEY..." and one line per run.
std::string runs_table(const std::vector<Sweep>& sweeps, const std::vector<PlannedRun>& runs);

// "run_0007": the folder of a run inside the output folder.
std::string run_folder_name(int index);

}  // namespace kivra::batch
