#pragma once
// The study database's input, made from what a collection verifies: the
// plan's lines, the keys it sets and sweeps, every run that passed its check
// (with the cycles its settings give it and the build that ran it) and every
// run that did not, with the reason. The collection adds each run as it
// verifies it, so the folder is read once.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "study/run_numbering.h"
#include "study/study_database.h"
#include "study/study_plan.h"

namespace kivra::study {

class DatabaseInputMaker {
 public:
  // Begins the input of the plan recorded as `plan_text`.
  DatabaseInputMaker(const std::string& plan_text, const StudyPlan& plan, const std::filesystem::path& dir);

  // A run that passed its check, with the cycles its settings give it and the
  // build its run.done names ("" when it names none).
  void add_verified(const PlannedRun& run, int32_t cycles, const std::string& build);
  void add_left_out(std::size_t index, uint32_t seed, const std::string& reason);

  const DatabaseInput& input() const { return input_; }

 private:
  std::filesystem::path dir_;
  std::vector<KeySetting> sets_;  // each set key once, with the value the runs take
  DatabaseInput input_;
};

// The input of a study folder, every run verified here: for building the
// database apart from a collection (a benchmark of the builder). Nothing when
// the folder records no plan that can be read (`why` says so).
std::optional<DatabaseInput> study_folder_input(const std::filesystem::path& dir, std::string& why);

}  // namespace kivra::study
