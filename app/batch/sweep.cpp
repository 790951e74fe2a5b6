/*
 * Runs a sweep or study from the command line and turns its outcome into output. run_sweep builds
 * a StudyRunSetup and hands the work to study::run_study. Meanwhile a TellingObserver prints
 * notes, lock waits and one progress bar per stage on standard error. The outcome then becomes the
 * exit code: 2 when refused, 1 on failure, 128 plus the signal when stopped, the collection's
 * nonzero code, else 0 with one line on `out`. Message lines and the bar are each guarded by their
 * own mutex, so observer calls from several threads do not interleave their output.
 */
#include "app/batch/sweep.h"

#include <mutex>
#include <optional>

#include "app/batch/progress_bar.h"
#include "app/batch/stop_signals.h"
#include "app/batch/study_messages.h"
#include "study/run_preparation.h"
#include "study/study_plan.h"
#include "study/study_runner.h"

namespace kivra::batch {

namespace {

// Says the runner's events on standard error as kivra-batch's lines, and
// draws its progress on a terminal.
class TellingObserver : public study::StudyObserver {
 public:
  TellingObserver(std::ostream& err, std::ostream* progress) : err_(err), progress_(progress) {}

  void note(const study::StudyNote& note) override {
    // Each line is written under mutex_ so lines from concurrent callbacks stay whole.
    std::lock_guard<std::mutex> lock(mutex_);
    err_ << "kivra-batch: " << note_text(note) << "\n";
  }

  void run_finished(const study::RunFinished& run) override {
    // What a run's folder held is said once the run is done; a run that
    // failed or stopped is named at the end.
    if (run.result != study::RunFinished::Result::done) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const study::StudyNote& note : run.notes) err_ << "kivra-batch: " << note_text(note) << "\n";
  }

  void waiting(const study::LockWait& wait) override {
    // A wait with no run is for a lock file. That path returns before taking mutex_, because
    // tell_waiting_for_lock takes it itself and std::mutex cannot be locked twice by one thread.
    if (!wait.run) return tell_waiting_for_lock(wait.lock_file, wait.whose);
    std::lock_guard<std::mutex> lock(mutex_);
    err_ << "kivra-batch: run " << *wait.run << " is being done by another process; waiting for it\n" << std::flush;
  }

  void progress(const study::Progress& p) override {
    std::lock_guard<std::mutex> lock(bar_mutex_);
    // A bar is opened on the first event and again whenever the stage changes. Example: going from
    // checking_combinations to running finishes the "combinations checked" bar and opens a "runs"
    // bar of p.total steps.
    if (!bar_ || stage_ != p.stage) {
      if (bar_) bar_->finish();
      stage_ = p.stage;
      bar_.emplace(progress_, p.total, stage_name(p.stage));
    }
    // An event with checked 0 only opens the bar with its total and draws no step.
    if (p.checked > 0) bar_->step_done();
  }

  // Ends the bar of the last stage.
  void finish() {
    std::lock_guard<std::mutex> lock(bar_mutex_);
    if (bar_) bar_->finish();
    bar_.reset();
  }

 private:
  static const char* stage_name(study::Progress::Stage stage) {
    switch (stage) {
      case study::Progress::Stage::checking_combinations: return "combinations checked";
      case study::Progress::Stage::running: return "runs";
      case study::Progress::Stage::verifying: return "runs verified";
    }
    // Reached only for a value outside the enumeration's named cases.
    return "";
  }

  static std::string note_text(const study::StudyNote& note) {
    using Kind = study::StudyNote::Kind;
    // Built for every note, but used only by the checkpoint and damaged-run kinds.
    const std::string run = "run " + std::to_string(note.run);
    switch (note.kind) {
      case Kind::planned_by_earlier_version:
        return note.folder.string() +
               " was planned by kivra-batch 1.0, which read settings files as the desktop program does; its runs go "
               "on reading it so";
      case Kind::seed_from_folder:
        return "no --seed given: the sweep goes on with the seed its folder records, " + std::to_string(note.seed);
      case Kind::settings_adjusted:
      // These kinds carry their whole text in detail.
      case Kind::entries_left_alone: return note.detail;
      case Kind::planned_by_another_build: return note.detail;
      case Kind::resumed_from_checkpoint:
        return run + " goes on from its checkpoint after cycle " + std::to_string(note.cycle);
      case Kind::checkpoint_refused: return run + ": " + note.detail + "; the run starts again from its first cycle";
      case Kind::damaged_run_done_again: return note.detail + "; " + run + " is done again";
      case Kind::design_extended:
        return note.folder.string() + " held the same study with " + note.detail +
               ": its runs are kept and only the new points' runs are done";
    }
    return note.detail;
  }

  void tell_waiting_for_lock(const std::filesystem::path& lock_file, const std::string& whose) {
    std::lock_guard<std::mutex> lock(mutex_);
    tell_waiting(err_)(lock_file, whose);
  }

  std::ostream& err_;
  std::ostream* progress_;
  std::mutex mutex_;
  // The bar has its own mutex apart from message lines, so progress and notes do not wait on each
  // other's lock.
  std::mutex bar_mutex_;
  std::optional<ProgressBar> bar_;
  // Value-initialised and meaningful only while bar_ is set; the first progress event always opens
  // a bar whatever stage_ holds.
  study::Progress::Stage stage_{};
};

std::string refusal_text(const study::StudyRefusal& r) {
  using Kind = study::StudyRefusal::Kind;
  switch (r.kind) {
    case Kind::settings_file:
    case Kind::settings_unreadable:
    case Kind::folder: return r.why;
    case Kind::run: return "run " + std::to_string(r.run) + ": " + r.why;
    case Kind::seed_too_large:
      return "--seed " + std::to_string(r.first_seed) + " gives the last of the " + std::to_string(r.runs) +
             " runs the seed " + std::to_string(r.last_seed) + ", more than " + std::to_string(r.largest_seed) +
             ", the largest the summary's r_seed column holds";
    case Kind::another_results_version: return r.why;
    case Kind::another_plan:
      return r.folder.string() + " holds a sweep with another plan (" + study::kPlanFile + "): " + r.why +
             "; nothing was changed";
  }
  return r.why;
}

std::string failure_text(const study::RunFinished& run) {
  // A lock that could not be taken names its file.
  if (run.failed_at == study::RunFinished::Stage::locking) return run.why;
  return "run " + std::to_string(run.run) + ": " + run.why;
}

}  // namespace

int run_sweep(const BatchOptions& options, const BatchEnvironment& env, std::ostream& out, std::ostream& err) {
  // Progress bars are drawn only when standard error is a terminal; a null stream keeps them
  // quiet.
  std::ostream* progress = env.stderr_is_terminal ? &err : nullptr;
  study::StopRequest stop;
  // Signals stop the runs only while runs write checkpoints; otherwise they end the program.
  std::optional<StopSignals> stop_signals;
  if (options.study.checkpoint_every) stop_signals.emplace(stop);

  // The advice is given only when the design's N is not a power of two, naming the powers of two
  // below and above it.
  if (const auto advice = study::power_of_two_advice(options.study.design))
    err << "kivra-batch: --design " << study::design_text(options.study.design)
        << ": N is not a power of two, and the Sobol sequence is balanced, and the sensitivity estimates converge "
           "as they should, only at one; "
        << advice->lower << " or " << advice->higher << " would\n";
  TellingObserver observer(err, progress);
  const study::StudyRunSetup setup{options.study, study::settings_source(options.settings_file, env.default_settings),
                                   options.out, options.jobs, env.decimal_separator};
  const study::StudyOutcome outcome = study::run_study(setup, observer, stop);
  // The last stage's bar is finished before any outcome line is written to `err`.
  observer.finish();

  using Result = study::StudyOutcome::Result;
  // A refusal means no run started, hence exit code 2.
  if (outcome.result == Result::refused) {
    err << "kivra-batch: " << refusal_text(*outcome.refusal) << "\n";
    return 2;
  }
  if (!outcome.failure.empty()) {
    err << "kivra-batch: " << outcome.failure << "\n";
    return 1;
  }
  // Failed runs are named before the stopped check, so they are listed both when the sweep stopped
  // and when it failed.
  for (const study::RunFinished& run : outcome.failed_runs) err << "kivra-batch: " << failure_text(run) << "\n";
  if (outcome.result == Result::stopped) {
    const int signal = caught_stop_signal();
    err << "kivra-batch: stopped by " << stop_signal_name(signal) << ": " << outcome.stopped_runs
        << " runs wrote their checkpoints; the same command started again goes on from them\n";
    // Example: SIGINT (2) gives exit code 130, SIGTERM (15) gives 143.
    return 128 + signal;
  }
  if (outcome.result == Result::failed) return 1;

  // The note and the summary failure are printed before a nonzero collection code is returned, so
  // they appear in either case.
  if (outcome.collection) {
    const study::Collection& c = *outcome.collection;
    const int code = tell_collection(c, err);
    if (!c.note.empty()) err << "kivra-batch: " << c.note << "\n";
    if (!c.summary_failure.empty())
      err << "kivra-batch: the runs are done, but their summary could not be written: " << c.summary_failure << "\n";
    if (code != 0) return code;
  }
  // With common seeds every point's replicates share the first `replicates`
  // seeds; replicates until sure take their seeds from each point's block of M.
  const std::size_t block = static_cast<std::size_t>(study::replicate_block(options.study));
  // Example: first seed 100 with 12 planned runs prints "seeds 100..111". With common seeds and a
  // block of 3 it prints "seeds 100..102 (common)".
  const std::size_t seeds = options.study.common_seeds ? block : outcome.planned_runs;
  out << "runs " << outcome.runs << "\tran " << outcome.ran << "\tskipped " << outcome.done_before << "\tseeds "
      << outcome.first_seed << ".." << outcome.first_seed + static_cast<uint32_t>(seeds - 1)
      << (options.study.common_seeds ? " (common)" : "");
  // The reached text is added only for replicates until sure.
  if (options.study.until_sure) out << "\t" << reached_max_text(outcome.reached_max, options.study.until_sure->max_replicates);
  out << "\n";
  return 0;
}

}  // namespace kivra::batch
