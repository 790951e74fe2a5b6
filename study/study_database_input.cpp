/*
 * Builds the study database's input from a study folder. The maker's constructor records the
 * plan's lines, its decimal separator, the writing build and the ordered key names. Each run is
 * then appended through add_verified or add_left_out, and input() hands back the result. A
 * verified run's values follow the same order as the keys: set keys first, then swept keys.
 * study_folder_input drives a maker on its own: it checks each planned run's folder and, for
 * replicates-until-sure plans, only the runs their rounds needed.
 */
#include "study/study_database_input.h"

#include <strings.h>

#include "engine/build_identity.h"
#include "engine/detailed_table.h"
#include "engine/one_cycle_table.h"
#include "engine/run_summary.h"
#include "study/run_definition.h"
#include "study/run_folder.h"
#include "study/until_sure_runs.h"
#include "study/study_folder.h"
#include "study/text_fields.h"

namespace kivra::study {

namespace fs = std::filesystem;

DatabaseInputMaker::DatabaseInputMaker(const std::string& plan_text, const StudyPlan& plan, const fs::path& dir)
    : dir_(dir) {
  input_.plan_lines = split_text(plan_text, '\n');
  // When the split leaves an empty last piece, as after a final line end, it is dropped so plan
  // rows match the plan's own lines.
  if (!input_.plan_lines.empty() && input_.plan_lines.back().empty()) input_.plan_lines.pop_back();
  input_.decimal_separator = plan.decimal_separator;
  input_.written_by = batch_build();
  // A key set twice runs with its last value: it is one column.
  for (const KeySetting& k : plan.sets) {
    // Sections and keys are compared without regard to case. An earlier setting of the same key is
    // removed before the later one is appended, so the column stands where the key's last setting
    // stood in the plan.
    std::erase_if(sets_, [&](const KeySetting& s) {
      return strcasecmp(s.section.c_str(), k.section.c_str()) == 0 && strcasecmp(s.key.c_str(), k.key.c_str()) == 0;
    });
    sets_.push_back(k);
  }
  // Set keys come first, then the swept names from runs_of; add_verified pushes set values and
  // then run.swept values in this same layout.
  for (const KeySetting& k : sets_) input_.keys.push_back(k.section + "." + k.key);
  for (const std::string& name : runs_of(plan).key_names()) input_.keys.push_back(name);
}

void DatabaseInputMaker::add_verified(const PlannedRun& run, int32_t cycles, const std::string& build) {
  const auto index = static_cast<std::size_t>(run.index);
  const fs::path run_dir = dir_ / run_folder_name(index);
  DatabaseRun r;
  r.index = index;
  r.seed = run.seed;
  // Every run takes the same set values, in sets_'s order, ahead of its own swept values.
  for (const KeySetting& k : sets_) r.values.push_back(k.value);
  for (const KeySetting& k : run.swept) r.values.push_back(k.value);
  r.cycles = cycles;
  if (!build.empty()) r.build = build;
  r.summary = run_dir / kRunSummaryName;
  // A verified run holds exactly the files its run.done lists: a table there is the run's.
  std::error_code ec;
  // The error code is not looked at: a check that fails returns false and leaves the path empty,
  // as for a run that saved no table.
  if (fs::exists(run_dir / kDetailedTableName, ec)) r.detailed = run_dir / kDetailedTableName;
  if (fs::exists(run_dir / kOneCycleTableName, ec)) r.one_cycle = run_dir / kOneCycleTableName;
  input_.runs.push_back(std::move(r));
}

void DatabaseInputMaker::add_left_out(std::size_t index, uint32_t seed, const std::string& reason) {
  input_.left_out.push_back({index, seed, reason});
}

std::optional<DatabaseInput> study_folder_input(const fs::path& dir, std::string& why) {
  std::string text;
  // Each step stops at its first failure, leaving the reason in `why`.
  if (why = read_recorded_plan(dir, text); !why.empty()) return std::nullopt;
  const std::optional<StudyPlan> plan = parse_plan(text, why);
  if (!plan) return std::nullopt;
  PlannedRuns planned;
  if (why = planned.load(*plan); !why.empty()) return std::nullopt;
  DatabaseInputMaker maker(text, *plan, dir);
  const RunPlan runs = runs_of(*plan);
  // Of replicates until sure, the runs the rounds needed, as a collection takes them.
  std::optional<NeededRuns> needed;
  // For until-sure plans the needed runs are found by verifying rounds through this callback, and
  // the loop below takes only those, in needed_runs' order; other plans take every run from 0
  // upward.
  if (plan->until_sure)
    needed = needed_runs(*plan, [&](std::size_t i, std::string& line) {
      return verify_run(dir / run_folder_name(i), planned.run(i), &line);
    });
  const std::size_t count = needed ? needed->runs.size() : runs.runs();
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t i = needed ? needed->runs[k] : k;
    const PlannedRun run = runs.run(i);
    const RunCheck check = verify_run(dir / run_folder_name(i), planned.run(i));
    // A run whose check is done becomes a row with the check's build; any other state is recorded
    // as left out with the check's problem text.
    if (check.state == RunCheck::done)
      maker.add_verified(run, planned.cycles_of_last_run(), check.build);
    else
      maker.add_left_out(i, run.seed, check.problem);
  }
  return maker.input();
}

}  // namespace kivra::study
