#include "study/summary_collection.h"

#include <optional>

#include "study/folder_files.h"
#include "study/run_folder.h"
#include "study/run_numbering.h"
#include "study/study_database_input.h"
#include "study/study_folder.h"
#include "study/study_plan.h"
#include "study/until_sure_runs.h"
#include "engine/run_summary.h"

namespace kivra::study {

namespace fs = std::filesystem;

Collection collect_summaries(const fs::path& dir, const WaitingForLock& waiting, const CollectionProgress& progress,
                             const DatabaseProgress& database_progress) {
  Collection c;
  std::string text;
  std::string why = read_recorded_plan(dir, text);
  if (!why.empty()) {
    c.plan_unreadable = true;
    c.no_study = is_missing(why);
    c.faults.push_back((dir / kPlanFile).string() + ": " + why);
    return c;
  }
  const std::optional<StudyPlan> plan = parse_plan(text, why);
  if (!plan) {
    c.faults.push_back((dir / kPlanFile).string() + " is damaged: " + why);
    return c;
  }
  // A build of another results version collects nothing: the study is of runs that come out otherwise.
  const PlanningBuildCheck build = check_planning_build(dir, *plan);
  if (build.refused) {
    c.other_results = true;
    c.faults.push_back(build.message);
    return c;
  }
  c.build_note = build.message;
  const RunPlan runs = runs_of(*plan);
  c.runs = runs.runs();
  PlannedRuns planned;
  if (std::string failed = planned.load(*plan); !failed.empty()) {
    c.faults.push_back(failed);
    return c;
  }

  // One collection at a time, and none while a study is making the folder ready.
  FileLock lock;
  if (lock_sweep_folder(dir, lock, waiting, nullptr, why) == FileLock::Result::failed) {
    c.faults.push_back(why);
    return c;
  }
  c.note = left_alone_note(dir, strangers_in_sweep_folder(dir, c.runs));
  if (const std::string difference = runs_table_difference(dir, runs); !difference.empty())
    c.faults.push_back((dir / kRunsTableFile).string() + " does not list the plan's runs: " + difference);

  const auto verify = [&](std::size_t i, std::string& line) {
    return verify_run(dir / run_folder_name(i), planned.run(i), &line);
  };
  // Of replicates until sure, only the runs the rounds needed are the study's;
  // the others were never made.
  std::optional<NeededRuns> needed;
  if (plan->until_sure) {
    needed = needed_runs(*plan, verify);
    c.runs = needed->runs.size();
    c.reached_max = needed->standing.reached_max;
    c.max_replicates = plan->until_sure->max_replicates;
  }

  AtomicFile summary(dir / kRunSummaryName);
  summary.add(run_summary_header());
  DatabaseInputMaker database(text, *plan, dir);
  for (std::size_t k = 0; k < c.runs; ++k) {
    const std::size_t i = needed ? needed->runs[k] : k;
    std::string line;
    const PlannedRun run = runs.run(i);
    RunCheck check;
    const CheckedRun* seen = needed ? checked_run(*needed, i) : nullptr;
    if (seen) {
      check = seen->check;
      line = seen->summary_line;
      planned.run(i);  // for the cycles its settings give it
    } else {
      check = verify(i, line);
    }
    if (check.state == RunCheck::done) {
      summary.add(line);
      database.add_verified(run, planned.cycles_of_last_run(), check.build);
      ++c.verified;
    } else {
      c.faults.push_back(check.problem);
      database.add_left_out(i, run.seed, check.problem);
    }
    if (progress) progress(k + 1, c.runs);
  }
  c.summary_failure = summary.commit();
  // Always built afresh: a database there before, whole or damaged, is never read.
  c.database = build_study_database(dir / kStudyDatabaseName, database.input(), database_progress);
  return c;
}

}  // namespace kivra::study
