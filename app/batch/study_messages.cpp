/*
 * Turns the study library's collection results into kivra-batch's standard-error lines and exit
 * codes. collect_and_tell runs study::collect_summaries with two progress bars in turn, one while
 * runs are verified and one while they go into the study database. It then passes the finished
 * Collection to tell_collection, which prints the faults and picks the exit code. reached_max_text
 * formats the points that used up their replicates.
 */
#include "app/batch/study_messages.h"

#include <optional>

#include "app/batch/progress_bar.h"
#include "study/study_plan.h"

namespace kivra::batch {

study::WaitingForLock tell_waiting(std::ostream& err) {
  // The returned callback keeps a reference to `err`, so that stream must outlive every call of
  // the callback.
  return [&err](const std::filesystem::path& lock_file, const std::string& whose) {
    err << "kivra-batch: another process holds " << lock_file.string() << (whose.empty() ? "" : " (" + whose + ")")
        << "; waiting for it\n"
        << std::flush;
  };
}

int collect_and_tell(const std::filesystem::path& dir, std::ostream& err, std::ostream* progress,
                     study::Collection& c) {
  std::optional<ProgressBar> bar, database_bar;
  c = study::collect_summaries(
      dir, tell_waiting(err),
      [&](std::size_t, std::size_t total) {
        // Each bar is made on its first callback, because only then is its total known.
        if (!bar) bar.emplace(progress, total, "runs verified");
        bar->step_done();
      },
      [&](std::size_t, std::size_t total) {
        // The first database callback finishes and drops the verify bar, so the "runs verified"
        // bar ends before the database bar begins.
        if (bar) {
          bar->finish();
          bar.reset();
        }
        if (!database_bar) database_bar.emplace(progress, total, "runs into " + std::string(study::kStudyDatabaseName));
        database_bar->step_done();
      });
  // A bar is still open here only if its callbacks stopped short. The verify bar was reset once
  // the database stage began, so neither bar is finished twice.
  if (bar) bar->finish();
  if (database_bar) database_bar->finish();
  return tell_collection(c, err);
}

int tell_collection(const study::Collection& c, std::ostream& err) {
  if (!c.build_note.empty()) err << "kivra-batch: " << c.build_note << "\n";
  for (const std::string& fault : c.faults)
    err << "kivra-batch: " << fault << (c.plan_unreadable ? "; --collect reads the folder of a sweep" : "") << "\n";
  // With no study, or with results of another version, the database's left-out runs and write
  // error are not told.
  if (c.no_study || c.other_results) return 2;
  for (const study::LeftOutRun& run : c.database.unreadable)
    err << "kivra-batch: left out of " << study::kStudyDatabaseName << ": " << run.reason << "\n";
  if (!c.database.error.empty())
    err << "kivra-batch: the study database could not be written: " << c.database.error
        << "; the one there before, if any, is left as it was\n";
  return c.complete() ? 0 : 1;
}

std::string reached_max_text(const std::vector<std::size_t>& points, int max_replicates) {
  std::string text = "reached " + std::to_string(max_replicates) + ": ";
  if (points.empty()) return text + "none";
  text += points.size() == 1 ? "point " : "points ";
  // Example: points {3, 7} with max_replicates 20 give "reached 20: points 3, 7".
  for (std::size_t k = 0; k < points.size(); ++k) text += (k ? ", " : "") + std::to_string(points[k]);
  return text;
}

}  // namespace kivra::batch
