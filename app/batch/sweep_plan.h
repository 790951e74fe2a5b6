#pragma once
// The plan of a sweep, recorded in its folder when the folder is first made:
// every argument that changes a file of the sweep, the settings file's text,
// the decimal separator and the program's version. A process that joins the
// folder later (a restart, another shard) must bring the same plan, so that
// one folder never mixes the results of two studies.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/batch/batch_options.h"

namespace kivra::batch {

inline constexpr const char* kPlanFile = "sweep_plan.txt";

struct SweepPlan {
  std::string program;  // "kivra-batch 1.0"
  char decimal_separator = '.';
  uint32_t first_seed = 0;
  int replicates = 1;
  int shards = 1;
  std::optional<int32_t> cycles;
  bool chart = false;
  std::optional<int> images;
  std::string image_name;  // the pictures' base name
  std::optional<int32_t> checkpoint_every;
  std::vector<KeySetting> sets;
  std::vector<Sweep> sweeps;
  std::string settings_text;  // the settings file as the runs read it
};

// The plan of a command line, with the given first seed, settings text and
// pictures' base name.
SweepPlan plan_of(const BatchOptions& options, uint32_t first_seed, char decimal_separator,
                  const std::string& settings_text, const std::string& image_name);

// The plan as the folder records it: one "name: value" line each, the
// settings file's lines last, each after "settings: ".
std::string plan_text(const SweepPlan& plan);

// Reads a recorded plan; nothing when the text is no plan (`why` says where).
std::optional<SweepPlan> parse_plan(const std::string& text, std::string& why);

// The first line where two plan texts part, as
// `"first seed: 7" there and "first seed: 8" here`; "" when they are equal.
std::string first_plan_difference(const std::string& recorded, const std::string& now);

}  // namespace kivra::batch
