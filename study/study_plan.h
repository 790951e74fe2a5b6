#pragma once
// The plan of a sweep, recorded in its folder when the folder is first made:
// every argument that changes a file of the sweep, the settings file's text
// and how it is read, the decimal separator, the program's version and the
// build that made it. A process that joins the folder later (a restart,
// another shard) must bring the same plan, so that one folder never mixes the
// results of two studies.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "study/study.h"

namespace kivra::study {

inline constexpr const char* kPlanFile = "sweep_plan.txt";

struct StudyPlan {
  std::string program;  // "kivra-batch 1.0"
  std::string build;    // the build that planned the folder (its identity on one line); not compared
  // The results version of that build: builds of another may not add runs to
  // the folder nor collect it. Nothing in plans of version 1.0.
  std::optional<int> results_version;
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
  std::vector<KeySweep> sweeps;
  // Whether the settings file is read leniently, as the desktop reads it.
  // Nothing in a plan of version 1.0, which read every file so and whose runs
  // recorded neither their definition nor, in their checkpoints, their run.
  std::optional<bool> lenient_settings;
  std::string settings_text;  // the settings file as the runs read it

  bool from_earlier_version() const { return !lenient_settings.has_value(); }
};

// The plan of a study, with the given first seed, settings text and
// pictures' base name.
StudyPlan plan_of(const Study& study, uint32_t first_seed, char decimal_separator,
                  const std::string& settings_text, const std::string& image_name);

// The plan as the folder records it: one "name: value" line each, the
// settings file's lines last, each after "settings: ".
std::string plan_text(const StudyPlan& plan);

// Reads a recorded plan; nothing when the text is no plan (`why` says where).
std::optional<StudyPlan> parse_plan(const std::string& text, std::string& why);

// The study that the plan records (what a run of it is made of).
Study study_of(const StudyPlan& plan);

// The first difference between two plan texts, field by field, as
// `"first seed: 7" there and "first seed: 8" here` (or `nothing there`, when
// the recorded plan lacks a field); "" when they are equal. The build is not
// compared, nor the reading of the settings file when the recorded plan is
// of version 1.0, which does not record it.
std::string first_plan_difference(const std::string& recorded, const std::string& now);

// Whether this build may go on with (or collect) the folder of a recorded
// plan: a build of another results version may not, as its runs come out
// differently; another build of the same results version may, and is noted.
struct PlanningBuildCheck {
  bool refused = false;
  std::string message;  // why refused, or the note; "" when the same build planned the folder
};
PlanningBuildCheck check_planning_build(const std::filesystem::path& dir, const StudyPlan& recorded);

// The settings text as a plan records it and gives it back: each line ended
// with "\n".
std::string recorded_settings_text(const std::string& text);

}  // namespace kivra::study
