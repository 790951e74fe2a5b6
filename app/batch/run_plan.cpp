/*
 * Turns the sweeps into the ordered list of runs, writes that list as the text of runs.tsv, and
 * names each run's folder. plan_runs reads each combination number as a mixed-radix number whose
 * last digit is the last sweep, then repeats the combination once per replicate, so a
 * combination's replicates sit together and index and seed climb together.
 */
#include "app/batch/run_plan.h"

#include <cstdio>

namespace kivra::batch {

std::vector<PlannedRun> plan_runs(const std::vector<Sweep>& sweeps, int replicates, uint32_t first_seed) {
  std::size_t combinations = 1;
  // No sweeps give one combination, so there are just the replicates; a sweep without values gives
  // none, so there are no runs.
  for (const Sweep& s : sweeps) combinations *= s.values.size();
  std::vector<PlannedRun> runs;
  runs.reserve(combinations * static_cast<std::size_t>(replicates));
  for (std::size_t c = 0; c < combinations; ++c) {
    // The last sweep varies fastest, so the first one is the outermost loop.
    std::vector<KeySetting> swept(sweeps.size());
    std::size_t rest = c;
    // With sweeps of 2 and 3 values, c = 4 gives 4 % 3 = 1 for the last sweep, then rest 1 and 1 %
    // 2 = 1 for the first.
    for (std::size_t k = sweeps.size(); k-- > 0;) {
      const Sweep& s = sweeps[k];
      swept[k] = {s.section, s.key, s.values[rest % s.values.size()]};
      rest /= s.values.size();
    }
    for (int r = 0; r < replicates; ++r) {
      const int index = static_cast<int>(runs.size());
      // The seed is unsigned, so first_seed + index wraps round past 2^32 - 1.
      runs.push_back({index, first_seed + static_cast<uint32_t>(index), swept});
    }
  }
  return runs;
}

std::string runs_table(const std::vector<Sweep>& sweeps, const std::vector<PlannedRun>& runs) {
  std::string text = "index\tseed";
  for (const Sweep& s : sweeps) text += "\t" + s.section + "." + s.key;
  text += "\n";
  for (const PlannedRun& run : runs) {
    text += std::to_string(run.index) + "\t" + std::to_string(run.seed);
    for (const KeySetting& k : run.swept) text += "\t" + k.value;
    text += "\n";
  }
  return text;
}

std::string run_folder_name(int index) {
  char name[32];
  // Indices are padded to four digits; 12345 gives "run_12345", which still fits the buffer.
  std::snprintf(name, sizeof name, "run_%04d", index);
  return name;
}

}  // namespace kivra::batch
