#pragma once
// The study database's input read from a study folder as the collection will
// give it: the plan's lines, the keys it sets and sweeps, and every run
// verified against its run.done (or left out with the reason), with the cycles
// its settings give it. The tests and the database's benchmark build from
// real folders through it.

#include <strings.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/batch/run_folder.h"
#include "app/batch/run_setup.h"
#include "app/batch/run_plan.h"
#include "app/batch/sweep_folder.h"
#include "app/batch/sweep_plan.h"
#include "engine/detailed_table.h"
#include "engine/one_cycle_table.h"
#include "engine/run_summary.h"
#include "study/study_database.h"

namespace kivra::testing {

// Nothing when the folder records no plan that can be read (`why` says so).
inline std::optional<study::DatabaseInput> study_folder_input(const std::filesystem::path& dir, std::string& why) {
  std::string text;
  if (why = batch::read_recorded_plan(dir, text); !why.empty()) return std::nullopt;
  const std::optional<batch::SweepPlan> plan = batch::parse_plan(text, why);
  if (!plan) return std::nullopt;
  study::DatabaseInput in;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    in.plan_lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  in.decimal_separator = plan->decimal_separator;
  // A key set twice runs with its last value: it is one column.
  std::vector<batch::KeySetting> sets;
  for (const batch::KeySetting& k : plan->sets) {
    std::erase_if(sets, [&](const batch::KeySetting& s) {
      return strcasecmp(s.section.c_str(), k.section.c_str()) == 0 && strcasecmp(s.key.c_str(), k.key.c_str()) == 0;
    });
    sets.push_back(k);
  }
  for (const batch::KeySetting& k : sets) in.keys.push_back(k.section + "." + k.key);
  for (const batch::Sweep& s : plan->sweeps) in.keys.push_back(s.section + "." + s.key);
  // The cycles of a run: the plan's, else its settings' (a key may sweep them).
  batch::SettingsSnapshot settings;
  if (why = settings.hold(plan->settings_text, "the plan's settings"); !why.empty()) return std::nullopt;
  batch::BatchOptions options;
  options.sets = plan->sets;
  options.cycles = plan->cycles;
  const std::unique_ptr<Simulation> sim = make_simulation();
  batch::PreparedRun prepared;

  const batch::RunPlan runs(plan->sweeps, plan->replicates, plan->first_seed);
  for (std::size_t i = 0; i < runs.runs(); ++i) {
    const batch::PlannedRun planned = runs.run(i);
    const std::filesystem::path run_dir = dir / batch::run_folder_name(i);
    const batch::RunCheck check = batch::verify_run(run_dir, i, planned.seed);
    if (check.state != batch::RunCheck::done) {
      in.left_out.push_back({i, planned.seed, check.problem});
      continue;
    }
    study::DatabaseRun r;
    r.index = i;
    r.seed = planned.seed;
    for (const batch::KeySetting& k : sets) r.values.push_back(k.value);
    for (const batch::KeySetting& k : planned.swept) r.values.push_back(k.value);
    batch::prepare_run_in(*sim, options, {planned.swept, planned.seed, {}, true}, settings.source(),
                          plan->decimal_separator, prepared);
    r.cycles = prepared.refusal ? 0 : sim->params.n_cycles;
    r.summary = run_dir / kRunSummaryName;
    if (std::filesystem::exists(run_dir / kDetailedTableName)) r.detailed = run_dir / kDetailedTableName;
    if (std::filesystem::exists(run_dir / kOneCycleTableName)) r.one_cycle = run_dir / kOneCycleTableName;
    in.runs.push_back(r);
  }
  return in;
}

}  // namespace kivra::testing
