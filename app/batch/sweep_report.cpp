/*
 * Writes a folder's HTML report with write_study_report and tells its result. Progress goes to two
 * bars in turn, "runs read" then "charts drawn". The callbacks for both stages share one optional
 * bar. Runs left out of the report are named on `err`. The result becomes exit code 0 when
 * written, 2 when there is nothing to report, else 1.
 */
#include "app/batch/sweep_report.h"

#include <optional>

#include "app/batch/progress_bar.h"
#include "app/batch/study_messages.h"
#include "report/study_report.h"
#include "study/run_definition.h"


namespace kivra::batch {

namespace fs = std::filesystem;

int write_report(const fs::path& dir, const RegimeChoices& regimes, const BatchEnvironment& env, std::ostream& out,
                 std::ostream& err) {
  std::ostream* progress = env.stderr_is_terminal ? &err : nullptr;
  // One bar a stage: the runs read, then the charts drawn.
  std::optional<ProgressBar> bar;
  // Each stage's callback treats done == 0 as the stage's start: it finishes any earlier bar and
  // opens one of `total` steps. A step that comes before any start is ignored.
  auto stage = [&](const char* what) {
    return [&bar, progress, what](std::size_t done, std::size_t total) {
      if (done == 0) {
        if (bar) bar->finish();
        bar.emplace(progress, total, what);
      } else if (bar) {
        bar->step_done();
      }
    };
  };
  const WrittenReport report = write_study_report(dir, regimes, env.decimal_separator,
                                                  study::batch_build(),
                                                  {tell_waiting(err), stage("runs read"), stage("charts drawn")});
  // No later stage start closes the last bar, so it is finished here.
  if (bar) bar->finish();
  // Left-out runs are named even when the report was not written.
  for (const std::string& problem : report.left_out) err << "kivra-batch: left out of the report: " << problem << "\n";
  if (report.result != WrittenReport::Result::written) {
    err << "kivra-batch: " << report.why << "\n";
    return report.result == WrittenReport::Result::nothing_to_report ? 2 : 1;
  }
  out << "report of " << report.verified_runs << " of " << report.planned_runs << " runs: " << report.page.string()
      << "\n";
  return 0;
}

}  // namespace kivra::batch
