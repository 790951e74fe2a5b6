#pragma once
// The runs of a sweep: every point of its design (a combination of the swept
// values, the first sweep outermost, or a point drawn over its ranges) times
// the replicates, numbered point by point from 0 (replicate_seeds.h); run i
// uses seed S + i, or S + its replicate with common seeds. A grid's plan is
// computed run by run from its index, so its memory does not grow with the
// number of runs.

#include <cstdint>
#include <string>
#include <vector>

#include "study/replicate_seeds.h"
#include "study/study.h"

namespace kivra::study {

struct PlannedRun {
  int index;
  uint32_t seed;
  std::vector<KeySetting> swept;  // one value per --sweep, in the sweeps' order
};

class RunPlan {
 public:
  RunPlan(std::vector<KeySweep> sweeps, int replicates, uint32_t first_seed);
  RunPlan(std::vector<KeySweep> sweeps, Replication replication);
  // The points of a sampled design, one value per range in each.
  RunPlan(std::vector<KeyRange> ranges, std::vector<Point> points, Replication replication);

  // Points of the design (combinations of swept values); each owns
  // `replication.block` runs in a row.
  std::size_t combinations() const { return combinations_; }
  std::size_t runs() const { return combinations_ * static_cast<std::size_t>(replication_.block); }
  uint32_t first_seed() const { return replication_.first_seed; }
  const Replication& replication() const { return replication_; }
  const std::vector<KeySweep>& sweeps() const { return sweeps_; }

  // "SECTION.KEY" of each key the points vary, in the points' order.
  std::vector<std::string> key_names() const;

  // The swept values of combination c (0 <= c < combinations()).
  std::vector<KeySetting> combination(std::size_t c) const;
  PlannedRun run(std::size_t index) const;

  // runs.tsv, line by line: the header "index, seed, SECTION.KEY...", then
  // one line per run; every line ends with "\n".
  std::string table_header() const;
  std::string table_line(std::size_t index) const;

 private:
  std::vector<KeySweep> sweeps_;
  std::vector<KeyRange> ranges_;
  std::vector<Point> points_;  // of a sampled design; empty for a grid
  Replication replication_;
  std::size_t combinations_;
};

// Whether this process runs the run, by the shard's index modulo count.
inline bool in_shard(std::size_t index, const Shard& shard) {
  return index % static_cast<std::size_t>(shard.count) == static_cast<std::size_t>(shard.index);
}

// "run_0007": the folder of a run inside the output folder.
std::string run_folder_name(std::size_t index);

// The index that a run folder's name gives, or -1 for any other name.
long long run_index_of_folder(const std::string& name);

}  // namespace kivra::study
