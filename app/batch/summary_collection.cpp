/*
 * Rebuilds a sweep's summary file from its run folders. The recorded plan is read and parsed, and
 * the runs and their per-run definitions are derived from it. The folder lock is then taken before
 * any run is checked. Each run is verified in run order: passing lines go into an AtomicFile that
 * is committed only at the end. A failed run or a runs-table mismatch sets code 1 but never stops
 * the loop.
 */
#include "app/batch/summary_collection.h"

#include <optional>

#include "app/batch/folder_files.h"
#include "app/batch/progress_bar.h"
#include "app/batch/run_folder.h"
#include "app/batch/run_plan.h"
#include "app/batch/sweep_folder.h"
#include "app/batch/sweep_plan.h"
#include "engine/run_summary.h"

namespace kivra::batch {

namespace fs = std::filesystem;

Collection collect_summaries(const fs::path& dir, std::ostream& err, std::ostream* progress) {
  Collection c;
  std::string text;
  std::string why = read_recorded_plan(dir, text);
  if (!why.empty()) {
    err << "kivra-batch: " << (dir / kPlanFile).string() << ": " << why << "; --collect reads the folder of a sweep\n";
    // A folder with no plan at all is no sweep (code 2); a plan that exists but cannot be read is
    // an input/output fault (code 1).
    c.code = is_missing(why) ? 2 : 1;
    return c;
  }
  const std::optional<SweepPlan> plan = parse_plan(text, why);
  if (!plan) {
    err << "kivra-batch: " << (dir / kPlanFile).string() << " is damaged: " << why << "\n";
    c.code = 1;
    return c;
  }
  const RunPlan runs(plan->sweeps, plan->replicates, plan->first_seed);
  // c.runs is set before the later steps, so even a collection that fails at the lock or in the
  // loop reports the planned count.
  c.runs = runs.runs();
  PlannedRuns planned;
  if (std::string failed = planned.load(*plan); !failed.empty()) {
    err << "kivra-batch: " << failed << "\n";
    c.code = 1;
    return c;
  }

  // One collection at a time, and none while a sweep is making the folder ready.
  FileLock lock;
  if (lock_sweep_folder(dir, lock, err, why) == FileLock::Result::failed) {
    err << "kivra-batch: " << why << "\n";
    c.code = 1;
    return c;
  }
  bool failed = false;
  c.note = left_alone_note(dir, strangers_in_sweep_folder(dir, c.runs));
  if (const std::string difference = runs_table_difference(dir, runs); !difference.empty()) {
    err << "kivra-batch: " << (dir / kRunsTableFile).string() << " does not list the plan's runs: " << difference
        << "\n";
    failed = true;
  }

  AtomicFile summary(dir / kRunSummaryName);
  summary.add(run_summary_header());
  ProgressBar bar(progress, c.runs, "runs verified");
  for (std::size_t i = 0; i < c.runs; ++i) {
    const fs::path run_dir = dir / run_folder_name(i);
    std::string line;
    // A run that fails is named and skipped, so the summary keeps run order with that run's row
    // absent.
    if (const RunCheck check = verify_run(run_dir, planned.run(i), &line); check.state == RunCheck::done) {
      summary.add(line);
      ++c.verified;
    } else {
      err << "kivra-batch: " << check.problem << "\n";
      failed = true;
    }
    bar.step_done();
  }
  bar.finish();
  // The commit happens even when some runs failed, so the summary still holds every run that
  // passed.
  if (std::string error = summary.commit(); !error.empty()) {
    c.summary_failure = error;
    failed = true;
  }
  c.code = failed ? 1 : 0;
  return c;
}

}  // namespace kivra::batch
