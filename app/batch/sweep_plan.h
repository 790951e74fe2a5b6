#pragma once
// The plan of a sweep, recorded in its folder when the folder is first made:
// every argument that changes a file of the sweep, the settings file's text
// and how it is read, the decimal separator, the program's version and the
// build that made it. A process that joins the folder later (a restart,
// another shard) must bring the same plan, so that one folder never mixes the
// results of two studies.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/batch/batch_options.h"

namespace kivra::batch {

inline constexpr const char* kPlanFile = "sweep_plan.txt";

struct SweepPlan {
  std::string program;  // "kivra-batch 1.0"
  std::string build;    // the build that planned the folder (today the program's version); not compared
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
  // Whether the settings file is read leniently, as the desktop reads it.
  // Nothing in a plan of version 1.0, which read every file so and whose runs
  // recorded neither their definition nor, in their checkpoints, their run.
  std::optional<bool> lenient_settings;
  std::string settings_text;  // the settings file as the runs read it

  bool from_earlier_version() const { return !lenient_settings.has_value(); }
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

// The command line that the plan records (what a run of the sweep is made of).
BatchOptions options_of(const SweepPlan& plan);

// The first difference between two plan texts, field by field, as
// `"first seed: 7" there and "first seed: 8" here` (or `nothing there`, when
// the recorded plan lacks a field); "" when they are equal. The build is not
// compared, nor the reading of the settings file when the recorded plan is
// of version 1.0, which does not record it.
std::string first_plan_difference(const std::string& recorded, const std::string& now);

// The settings text as a plan records it and gives it back: each line ended
// with "\n".
std::string recorded_settings_text(const std::string& text);

}  // namespace kivra::batch
