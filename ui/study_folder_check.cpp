#include "ui/study_folder_check.h"

#include <algorithm>
#include <map>

#include "engine/checkpoint.h"
#include "study/run_folder.h"
#include "study/run_numbering.h"
#include "study/study_estimate.h"
#include "study/study_folder.h"
#include "study/study_plan.h"
#include "study/until_sure_runs.h"
#include "ui/study_run.h"

namespace kivra::ui {

FolderStanding check_study_folder(const std::filesystem::path& folder, std::size_t runs, bool until_sure,
                                  const std::atomic<bool>& stop,
                                  const std::function<void(std::size_t looked_at)>& looked_at) {
  using Run = FolderStanding::Run;
  FolderStanding standing;
  standing.runs.assign(runs, Run::waiting);
  // A plan that cannot be read makes every run marked done damaged: none
  // can be verified against it.
  study::PlannedRuns planned;
  std::optional<study::StudyPlan> plan;
  std::string plan_text, why = study::read_recorded_plan(folder, plan_text);
  if (why.empty()) {
    plan = study::parse_plan(plan_text, why);
    if (plan) why = planned.load(*plan);
  }
  const std::size_t step = std::max<std::size_t>(1, runs / 100);
  std::map<std::size_t, std::string> summary_lines;  // of the runs found done
  for (std::size_t i = 0; i < runs; ++i) {
    if (stop.load()) {
      standing.whole = false;
      return standing;
    }
    if (i > 0 && i % step == 0) looked_at(i);
    const std::filesystem::path dir = folder / study::run_folder_name(i);
    // A run folder with its record of being done is verified against that
    // record (a table cut short or changed since is damaged; Resume runs it
    // again). A run with a checkpoint and no such record was stopped (or its
    // process ended) and goes on from that checkpoint.
    if (std::filesystem::exists(dir / study::kRunDoneFile)) {
      const study::RunCheck check = why.empty() ? study::verify_run(dir, planned.run(i), &summary_lines[i])
                                                : study::RunCheck{study::RunCheck::damaged, why, ""};
      if (check.state == study::RunCheck::done) {
        standing.runs[i] = Run::done;
        ++standing.done;
        standing.done_bytes += study::bytes_under(dir);
        continue;
      }
      standing.runs[i] = Run::damaged;
      if (standing.damaged++ == 0) standing.first_damage = check.problem;
    } else if (std::filesystem::exists(dir / kCheckpointFileName)) {
      standing.runs[i] = Run::stopped;
      ++standing.stopped;
    }
  }
  looked_at(runs);
  // Of replicates until sure, the rounds worked out from the runs done say
  // which runs the study needs so far.
  if (until_sure && why.empty() && plan && plan->until_sure) {
    bool cut_short = false;
    const study::NeededRuns needed =
        study::needed_runs(*plan, [&](std::size_t i, std::string& line) -> study::RunCheck {
          // A run not done ends its point's rounds there: once stopped, every
          // point ends at once, and the standing, not whole, is set aside.
          cut_short = cut_short || stop.load();
          if (cut_short || i >= runs || standing.runs[i] != Run::done) return {study::RunCheck::not_complete, "", ""};
          line = summary_lines[i];
          return {study::RunCheck::done, "", ""};
        });
    standing.rounds = needed.standing;
    standing.runs_needed = needed.runs.size();
    standing.whole = !cut_short;
  }
  return standing;
}

StudyFolderCheck::StudyFolderCheck(QObject* parent) : QObject(parent) {}

StudyFolderCheck::~StudyFolderCheck() { stop_and_wait(); }

void StudyFolderCheck::join() {
  if (thread_.joinable()) thread_.join();
}

void StudyFolderCheck::start(const std::filesystem::path& folder, std::size_t runs, bool until_sure) {
  if (under_way()) return;
  join();
  stop_ = std::make_unique<std::atomic<bool>>(false);
  ended_ = false;
  thread_ = std::thread([this, folder, runs, until_sure, stop = stop_.get()] {
    // The check reads and sums tables as a study's runs write them: below the windows.
    lower_this_threads_priority();
    const auto looked_at = [this, runs](std::size_t n) {
      QMetaObject::invokeMethod(this, [this, n, runs] { emit progress(n, runs); }, Qt::QueuedConnection);
    };
    FolderStanding standing = check_study_folder(folder, runs, until_sure, *stop, looked_at);
    QMetaObject::invokeMethod(
        this,
        [this, standing = std::move(standing)] {
          ended_ = true;
          emit finished(standing);
        },
        Qt::QueuedConnection);
  });
}

void StudyFolderCheck::stop() {
  if (stop_) stop_->store(true);
}

void StudyFolderCheck::stop_and_wait() {
  stop();
  join();
}

}  // namespace kivra::ui
