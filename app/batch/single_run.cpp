#include "app/batch/single_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <optional>
#include <system_error>

#include "app/batch/batch_frontend.h"
#include "study/folder_files.h"
#include "drawing/history_png.h"
#include "study/run_definition.h"
#include "study/run_folder.h"
#include "study/single_run_record.h"
#include "study/run_preparation.h"
#include "study/settings_snapshot.h"
#include "app/batch/stop_signals.h"
#include "app/batch/study_messages.h"
#include "study/study_folder.h"
#include "study/study_plan.h"
#include "engine/build_identity.h"
#include "engine/checkpoint.h"
#include "engine/cycle_driver.h"
#include "engine/random_source.h"
#include "engine/run_summary.h"
#include "engine/table_file.h"

namespace kivra::batch {

namespace {

namespace fs = std::filesystem;

// Whether the summary that a run appends to ends in the middle of a line (a
// run killed while writing it by an earlier version, or an edit). A FIFO or
// a device there is not waited on.
bool summary_ends_mid_line(const Simulation& sim) {
  const std::string path = table_path(sim.output, kRunSummaryName);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  char last = '\n';
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) != 1)
    last = '\n';
  ::close(fd);
  return last != '\n';
}

// The folder without a trailing "/", so that its name is its last part.
fs::path folder_of(const fs::path& dir) { return dir.has_filename() ? dir : dir.parent_path(); }

// The index of a sweep's run whose folder `dir` is, if it is one.
std::optional<std::size_t> sweep_run_index(const fs::path& dir) {
  const fs::path folder = folder_of(dir);
  const long long index = study::run_index_of_folder(folder.filename().string());
  std::error_code ec;
  if (index < 0 || !fs::exists(folder.parent_path() / study::kPlanFile, ec)) return std::nullopt;
  return static_cast<std::size_t>(index);
}

// Why `out` is no folder for a single run: a sweep's, or one of its runs'.
std::optional<std::string> sweep_folder_refusal(const fs::path& out) {
  std::error_code ec;
  const std::string own = "; a single run writes into a folder of its own";
  if (fs::exists(out / study::kPlanFile, ec))
    return out.string() + " is the folder of a sweep (it holds " + study::kPlanFile + ")" + own;
  if (const std::optional<std::size_t> index = sweep_run_index(out))
    return out.string() + " is the folder of a sweep's run (run " + std::to_string(*index) + " of " +
           folder_of(out).parent_path().string() + ")" + own;
  if (fs::exists(out / study::kRunDoneFile, ec))
    return out.string() + " is the folder of a sweep's run (it holds " + study::kRunDoneFile + ")" + own;
  return std::nullopt;
}

// What binds a run to its folder: its record (nothing for a run begun by
// version 1.0, which wrote none) and the detailed table's sum so far.
struct Binding {
  std::optional<study::SingleRunRecord> record;
  TablePrefixSum detailed_sum;
};

// Plays a prepared or loaded run to its end with the options' checkpoints,
// charts and lines, and tells how it ended.
int play_single_run(Simulation& sim, const BatchOptions& options, const BatchEnvironment& env, const fs::path& dir,
                    bool resume, Binding binding, std::ostream& out, std::ostream& err) {
  if (sim.params.save_summary && summary_ends_mid_line(sim))
    err << "kivra-batch: " << table_path(sim.output, kRunSummaryName)
        << " ends in the middle of a line; that line is left as it is and this run's line starts on a new one\n";
  BatchFrontend frontend(options.cycle_lines ? &out : nullptr, env.stderr_is_terminal ? &err : nullptr, &err);
  sim.frontend = &frontend;
  const fs::path checkpoint = dir / kCheckpointFileName;
  study::StopRequest stop;
  std::optional<StopSignals> stop_signals;
  if (options.study.checkpoint_every) {
    stop_signals.emplace(stop);
    frontend.write_checkpoints({&sim, checkpoint.string(), *options.study.checkpoint_every,
                                binding.record ? binding.record->definition : "", binding.detailed_sum, &stop});
  }
  const RunOutcome outcome = resume ? continue_run(sim) : run_simulation(sim);
  if (outcome.end == RunEnd::refused) {
    err << "kivra-batch: " << outcome.message << "\n";
    return 2;
  }
  if (outcome.end == RunEnd::io_error) {
    err << "kivra-batch: " << outcome.message << "\n";
    return 1;
  }
  if (!frontend.checkpoint_failure().empty()) {
    err << "kivra-batch: the run stopped at cycle " << sim.cycle << ": its checkpoint could not be written: "
        << frontend.checkpoint_failure() << "\n";
    return 1;
  }
  if (frontend.stopped_on_request()) {
    const int signal = caught_stop_signal();
    err << "kivra-batch: stopped by " << stop_signal_name(signal) << "; the run's checkpoint " << checkpoint.string()
        << " holds it after cycle " << frontend.last_checkpoint_cycle()
        << "; kivra-batch --resume " << dir.string() << " goes on with it\n";
    return 128 + signal;
  }
  if (options.study.chart) {
    if (const std::string why = drawing::save_history_chart(sim, dir); !why.empty()) {
      err << "kivra-batch: " << why << "\n";
      return 1;
    }
  }
  // The record says the run has ended before its checkpoint goes: a resume
  // then finds nothing to do, whenever this process is killed.
  if (binding.record) {
    binding.record->ended_after_cycle = sim.cycle;
    if (const std::string why = study::write_run_record(dir, *binding.record); !why.empty()) {
      err << "kivra-batch: " << why << "\n";
      return 1;
    }
  }
  // A finished run has nothing to go on with; its checkpoint, resumed,
  // would append a second summary line.
  if (options.study.checkpoint_every || resume) {
    std::error_code ec;
    fs::remove(checkpoint, ec);
  }
  out << "cycles " << sim.cycle << "\tagents " << sim.run.n_agents << "\tseed "
      << static_cast<uint32_t>(sim.run.seed) << "\n";
  return 0;
}

// --resume of a sweep's run folder: the run is the sweep's to do. Once no
// other process holds it, it is done or the sweep's command goes on with it.
int resume_sweep_run(const fs::path& dir, std::size_t index, std::ostream& err) {
  const fs::path run_dir = folder_of(dir), sweep_dir = run_dir.parent_path();
  const std::string run_of = run_dir.string() + " is run " + std::to_string(index) + " of the sweep in " +
                             sweep_dir.string();
  std::string text, why;
  if (why = study::read_recorded_plan(sweep_dir, text); !why.empty()) {
    err << "kivra-batch: " << (sweep_dir / study::kPlanFile).string() << ": " << why << "\n";
    return 1;
  }
  const std::optional<study::StudyPlan> plan = study::parse_plan(text, why);
  study::PlannedRuns planned;
  if (!plan || !(why = planned.load(*plan)).empty() || index >= planned.runs()) {
    err << "kivra-batch: " << run_dir.string() << " is not a run of the plan in " << sweep_dir.string()
        << (why.empty() ? "" : ": " + why) << "\n";
    return 2;
  }
  if (const study::PlanningBuildCheck build = study::check_planning_build(sweep_dir, *plan); build.refused) {
    err << "kivra-batch: " << build.message << "\n";
    return 2;
  }
  study::FileLock lock;
  study::FileLock::Result locked = study::lock_run(run_dir, /*wait=*/false, lock, why);
  if (locked == study::FileLock::Result::busy) {
    err << "kivra-batch: run " << index << " of the sweep in " << sweep_dir.string()
        << " is being done by another process; waiting for it\n"
        << std::flush;
    locked = study::lock_run(run_dir, /*wait=*/true, lock, why);
  }
  if (locked != study::FileLock::Result::taken) {
    err << "kivra-batch: " << why << "\n";
    return 1;
  }
  const study::RunCheck check = study::verify_run(run_dir, planned.run(index));
  if (check.state == study::RunCheck::done) {
    err << "kivra-batch: " << run_of << ", and it is done; there is nothing to resume\n";
    return 0;
  }
  err << "kivra-batch: " << run_of << ", and it is not done (" << check.problem
      << "): the sweep's command, started again, goes on with it from its checkpoint; nothing was changed\n";
  return 2;
}

}  // namespace

int single_run(const BatchOptions& options, const BatchEnvironment& env, std::ostream& out, std::ostream& err) {
  // The summary's r_seed column holds a signed 32-bit number.
  if (options.study.first_seed && *options.study.first_seed > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
    err << "kivra-batch: --seed " << *options.study.first_seed << " is more than " << std::numeric_limits<int32_t>::max()
        << ", the largest the summary's r_seed column holds\n";
    return 2;
  }
  if (const std::optional<std::string> why = sweep_folder_refusal(options.out)) {
    err << "kivra-batch: " << *why << "\n";
    return 2;
  }
  study::SettingsSnapshot embedded;
  study::SettingsSource settings = study::settings_source(options.settings_file, env.default_settings);
  if (const auto& own = options.study.embedded_settings) {
    if (std::string why = embedded.hold(own->text, own->name); !why.empty()) {
      err << "kivra-batch: " << why << "\n";
      return 2;
    }
    settings = embedded.source();
  }
  study::PreparedRun prepared = study::prepare_run(options.study, {{}, options.study.first_seed, options.out, false},
                                                   settings, env.decimal_separator);
  for (const std::string& note : prepared.notes) err << "kivra-batch: " << note << "\n";
  if (prepared.refusal) {
    err << "kivra-batch: " << *prepared.refusal << "\n";
    return 2;
  }
  TSimParams& p = prepared.sim->params;
  if (!options.study.first_seed) {
    // The clock seed the run would draw at its start, drawn now, so that its
    // record names it.
    RandomSource clock;
    clock.randomize();
    p.choose_seed = true;
    p.seed = static_cast<int32_t>(clock.state);
  }
  std::error_code ec;
  fs::create_directories(options.out, ec);
  if (ec) {
    err << "kivra-batch: " << options.out.string() << ": " << ec.message() << "\n";
    return 1;
  }

  // A run that writes only its summary line shares the folder: its line goes
  // in whole under the summary's own lock. One that writes tables of its own
  // waits for the folder.
  Binding binding;
  study::FileLock lock;
  if (p.save_details || p.save_onecycle || p.save_images || options.study.chart || options.study.checkpoint_every) {
    std::string why;
    if (study::take_lock_or_wait(options.out / study::kRunLockFile, "a run of this folder", lock, tell_waiting(err), nullptr, why) !=
        study::FileLock::Result::taken) {
      err << "kivra-batch: " << why << "\n";
      return 1;
    }
    study::SingleRunRecord before;
    const std::string no_record = study::read_run_record(options.out, before);
    const fs::path checkpoint = options.out / kCheckpointFileName;
    struct stat st {};
    if (::lstat(checkpoint.c_str(), &st) == 0) {
      // The checkpoint of a run that has not ended is not thrown away unasked.
      if (!no_record.empty() || !before.ended_after_cycle) {
        err << "kivra-batch: " << options.out.string() << " holds the checkpoint of a run that has not ended; "
            << "kivra-batch --resume " << options.out.string() << " goes on with it; to start another run here, "
            << "remove " << checkpoint.string() << " first; nothing was changed\n";
        return 2;
      }
      fs::remove(checkpoint, ec);
    }
    binding.record = study::SingleRunRecord{
        study::definition_lines(study::define_run(std::nullopt, p.seed, prepared.settings_text, options.study, {}, p)), std::nullopt};
    if (const std::string failed = study::write_run_record(options.out, *binding.record); !failed.empty()) {
      err << "kivra-batch: " << failed << "\n";
      return 1;
    }
  }
  return play_single_run(*prepared.sim, options, env, options.out, false, binding, out, err);
}

int resume_run(const BatchOptions& options, const BatchEnvironment& env, std::ostream& out, std::ostream& err) {
  const fs::path dir = *options.resume;
  std::error_code ec;
  if (fs::exists(dir / study::kPlanFile, ec)) {
    err << "kivra-batch: " << dir.string() << " holds a sweep; start the sweep's command again (with "
        << "--checkpoint-every) and its runs go on from their checkpoints\n";
    return 2;
  }
  if (const std::optional<std::size_t> index = sweep_run_index(dir)) return resume_sweep_run(dir, *index, err);
  if (!fs::is_directory(dir, ec)) {
    err << "kivra-batch: " << dir.string() << ": there is no such folder\n";
    return 1;
  }

  // One process at a time goes on with the folder's run; the next finds it ended.
  study::FileLock lock;
  std::string why;
  if (study::take_lock_or_wait(dir / study::kRunLockFile, "a run of this folder", lock, tell_waiting(err), nullptr, why) != study::FileLock::Result::taken) {
    err << "kivra-batch: " << why << "\n";
    return 1;
  }
  study::SingleRunRecord record;
  why = study::read_run_record(dir, record);
  const bool recorded = why.empty();
  if (!recorded && !study::is_missing(why)) {
    err << "kivra-batch: " << why << "; the run its checkpoint must be of is not known; nothing was changed\n";
    return 2;
  }
  if (recorded && record.ended_after_cycle) {
    // A checkpoint left by a process killed as its run ended is no run to go on with.
    fs::remove(dir / kCheckpointFileName, ec);
    err << "kivra-batch: " << dir.string() << " holds a run that has ended; there is nothing to resume (it ended "
        << "after cycle " << *record.ended_after_cycle << ")\n";
    return 0;
  }

  struct stat st {};
  if (recorded && ::lstat((dir / kCheckpointFileName).c_str(), &st) != 0 && errno == ENOENT) {
    err << "kivra-batch: " << dir.string() << " holds a run that has not ended and left no checkpoint (it ran "
        << "without --checkpoint-every, or was stopped before its first); it cannot be resumed, only run again\n";
    return 1;
  }
  const std::unique_ptr<Simulation> sim = make_simulation();
  sim->output.dir = dir.string();
  // A folder of version 1.0 records no run; its checkpoint cannot be one of
  // a later version, which always records it.
  CheckpointMatch match;
  match.run_record = recorded ? record.definition : "";
  match.earlier_format = !recorded;
  const CheckpointLoad load = load_checkpoint(*sim, (dir / kCheckpointFileName).string(), match);
  if (!load.loaded()) {
    err << "kivra-batch: " << load.message << "\n";
    return load.refusal == CheckpointRefusal::unreadable ? 1 : 2;
  }
  if (results_version_of(load.build) && load.build != build_identity_line("kivra"))
    err << "kivra-batch: " << (dir / kCheckpointFileName).string() << " was written by " << load.build
        << "; this is " << build_identity_line("kivra") << ", of the same results version: the run goes on as it would "
        << "have there\n";
  if (load.earlier_format)
    err << "kivra-batch: " << (dir / kCheckpointFileName).string()
        << " was written by kivra-batch 1.0, which did not record its run: it is taken as the run of this folder, "
           "whose detailed table begins as it records\n";
  // A run killed while writing its checkpoint left the new one half made
  // beside the old; the folder is to end as the uninterrupted run's.
  if (const std::string failed = study::remove_leftover_temporaries(dir, kCheckpointFileName); !failed.empty()) {
    err << "kivra-batch: " << failed << "\n";
    return 1;
  }
  Binding binding;
  if (recorded) binding.record = record;
  binding.detailed_sum = load.detailed_table;
  return play_single_run(*sim, options, env, dir, true, binding, out, err);
}

}  // namespace kivra::batch
