#pragma once
// What a run is: its place in a sweep, its seed, the settings file's text (by
// its size and CRC-32), the keys that the command sets and sweeps, its number
// of cycles and the files it saves. A run's record (run.done in a sweep,
// run.record in the folder of a single run) and its checkpoint carry these
// lines, so that a record or a checkpoint of another run is known for what it
// is, whatever folder it was copied into. The definition holds nothing of the
// plan's other runs: a study that grows keeps the runs it has.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "study/study.h"
#include "engine/params.h"

namespace kivra::study {

struct RunDefinition {
  std::optional<std::size_t> index;  // the run's number in its sweep
  int64_t seed = 0;
  std::string settings;               // "SIZE bytes, CRC-32 XXXXXXXX" of the settings text
  std::vector<KeySetting> sets, swept;
  int32_t cycles = 0;
  std::string saves;                  // the files the run writes, or "nothing"
};

// The build that runs and plans, as the records note it: the build identity
// on one line ("kivra-batch 1.0, results version 1, commit …"). Version 1.0
// noted only "kivra-batch 1.0" in the same place.
std::string batch_build();

// The program and its version, "kivra-batch 1.0", as a plan records it.
std::string batch_program();

// Defines a run of `study` with the given sweep values: the
// settings file's text as the runs read it, and the parameters it gives the
// run (for its cycles and tables; the pictures and the chart come from the
// study).
RunDefinition define_run(std::optional<std::size_t> index, int64_t seed, const std::string& settings_text,
                         const Study& study, const std::vector<KeySetting>& swept,
                         const TSimParams& params);

// The definition as lines "NAME\tVALUE\n", in a fixed order.
std::string definition_lines(const RunDefinition& run);

// The lines of a record that define its run (those of definition_lines).
bool is_definition_line(const std::string& line);

// The first line where two definitions part, as `"seed: 8" in run.done,
// "seed: 7" in the plan` (for the names "run.done" and "the plan"); "" when
// they are the same.
std::string first_definition_difference(const std::string& one, const std::string& one_name,
                                        const std::string& other, const std::string& other_name);

}  // namespace kivra::study
