/*
 * Builds a sweep's runs from their index alone. A grid decodes its combination from the index like
 * a number whose digits are the sweeps, while a sampled design reads the stored point. run() maps
 * an index to its seed and point through run_seed and run_place, and the runs.tsv lines are made
 * from that. Folder names map to indexes and back.
 */
#include "study/run_numbering.h"

#include <charconv>
#include <cstdio>

namespace kivra::study {

RunPlan::RunPlan(std::vector<KeySweep> sweeps, int replicates, uint32_t first_seed)
    : RunPlan(std::move(sweeps), Replication{first_seed, replicates, false}) {}

RunPlan::RunPlan(std::vector<KeySweep> sweeps, Replication replication)
    : sweeps_(std::move(sweeps)), replication_(replication), combinations_(1) {
  // The product of the sweeps' value counts; with no sweeps it stays 1, a single combination of
  // nothing swept.
  for (const KeySweep& s : sweeps_) combinations_ *= s.values.size();
}

RunPlan::RunPlan(std::vector<KeyRange> ranges, std::vector<Point> points, Replication replication)
    : ranges_(std::move(ranges)), points_(std::move(points)), replication_(replication),
      combinations_(points_.size()) {}

std::vector<KeySetting> RunPlan::combination(std::size_t c) const {
  if (!ranges_.empty()) {
    std::vector<KeySetting> drawn(ranges_.size());
    for (std::size_t k = 0; k < ranges_.size(); ++k)
      drawn[k] = {ranges_[k].key.section, ranges_[k].key.key, points_[c][k]};
    return drawn;
  }
  // The last sweep varies fastest, so the first one is the outermost loop.
  std::vector<KeySetting> swept(sweeps_.size());
  // The last sweep is the lowest digit. With sweeps of 2 and 3 values, c = 4 gives 4 % 3 = 1 for
  // the last sweep, then c = 1 and 1 % 2 = 1 for the first: the second value of each.
  for (std::size_t k = sweeps_.size(); k-- > 0;) {
    const KeySweep& s = sweeps_[k];
    swept[k] = {s.section, s.key, s.values[c % s.values.size()]};
    c /= s.values.size();
  }
  return swept;
}

PlannedRun RunPlan::run(std::size_t index) const {
  return {static_cast<int>(index), run_seed(replication_, index), combination(run_place(replication_, index).point)};
}

std::vector<std::string> RunPlan::key_names() const {
  std::vector<std::string> names;
  for (const KeySweep& s : sweeps_) names.push_back(s.section + "." + s.key);
  for (const KeyRange& r : ranges_) names.push_back(r.key.name());
  return names;
}

std::string RunPlan::table_header() const {
  std::string text = "index\tseed";
  for (const std::string& name : key_names()) text += "\t" + name;
  return text + "\n";
}

std::string RunPlan::table_line(std::size_t index) const {
  const PlannedRun run = this->run(index);
  std::string text = std::to_string(run.index) + "\t" + std::to_string(run.seed);
  for (const KeySetting& k : run.swept) text += "\t" + k.value;
  return text + "\n";
}

std::string run_folder_name(std::size_t index) {
  char name[32];
  // Padded to at least four digits; longer indexes just grow, as in run_12345.
  std::snprintf(name, sizeof name, "run_%04zu", index);
  return name;
}

long long run_index_of_folder(const std::string& name) {
  if (name.size() < 8 || name.compare(0, 4, "run_") != 0) return -1;
  long long index = -1;
  const char* b = name.data() + 4;
  const char* e = name.data() + name.size();
  const auto r = std::from_chars(b, e, index);
  // The round trip through run_folder_name refuses every other spelling of the same number.
  // run_00012 reads as 12, which gives run_0012, so it is no run folder.
  if (r.ec != std::errc() || r.ptr != e || index < 0 || run_folder_name(static_cast<std::size_t>(index)) != name)
    return -1;
  return index;
}

}  // namespace kivra::study
