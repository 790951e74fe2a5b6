#pragma once
// The runs a study of replicates until sure needs, found in its folder: each
// point's runs verified in replicate order, as far as its rounds go. A run
// beyond them was never needed and is not missing; a run of a round the
// point got to is needed, done or not.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "study/run_folder.h"
#include "study/study_plan.h"
#include "study/until_sure.h"

namespace kivra::study {

struct CheckedRun {
  RunCheck check;
  std::string summary_line;  // of a done run
};

struct NeededRuns {
  StudyStanding standing;           // of every point
  std::vector<std::size_t> runs;    // the needed runs' indices, in run order
  std::map<std::size_t, CheckedRun> checked;  // every run verified on the way
};

// Verifies run `index` of the study; its summary line goes to `line`.
using RunVerifier = std::function<RunCheck(std::size_t index, std::string& line)>;

// The runs the plan's rounds need (the plan asks for replicates until sure).
NeededRuns needed_runs(const StudyPlan& plan, const RunVerifier& verify);

// The check made of run `index` on the way; null when it was not verified.
const CheckedRun* checked_run(const NeededRuns& needed, std::size_t index);

}  // namespace kivra::study
