#include "app/batch/sweep.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "app/batch/progress_bar.h"
#include "app/batch/run_folder.h"
#include "app/batch/run_plan.h"
#include "app/batch/run_setup.h"
#include "app/batch/settings_snapshot.h"
#include "app/batch/stop_signals.h"
#include "app/batch/summary_collection.h"
#include "app/batch/sweep_folder.h"
#include "app/batch/sweep_plan.h"
#include "engine/random_source.h"
#include "engine/simulation.h"

namespace kivra::batch {

namespace fs = std::filesystem;

namespace {

// The summary's r_seed column holds a signed 32-bit number.
constexpr uint64_t kLargestSeed = std::numeric_limits<int32_t>::max();

enum class RunResult { done_before, ran, busy, failed, stopped };

// One run of the sweep, unless it is done already or another process is
// doing it: lock its folder, verify, empty it, run, mark it done.
RunResult run_unless_done(const SweepContext& sweep, const RunPlan& plan, std::size_t index, bool wait,
                          std::string& why) {
  const fs::path dir = sweep.out / run_folder_name(index);
  const PlannedRun run = plan.run(index);
  try {
    const ExpectedRun expected = planned_run(sweep, run);
    // A done run is seen without taking its lock; a run that another
    // process holds is never verified half-way through.
    if (!wait && verify_run(dir, expected).state == RunCheck::done) return RunResult::done_before;
    FileLock lock;
    switch (lock_run(dir, wait, lock, why)) {
      case FileLock::Result::busy: return RunResult::busy;
      case FileLock::Result::failed: return RunResult::failed;
      case FileLock::Result::taken: break;
    }
    const RunCheck check = verify_run(dir, expected);
    if (check.state == RunCheck::done) return RunResult::done_before;
    if (check.state == RunCheck::damaged) why = check.problem + "; run " + std::to_string(index) + " is done again";
    // Only a run that never finished goes on from its checkpoint; a damaged one is done again whole.
    const RunAttempt attempt = run_into_folder(sweep, run, expected,
                                               sweep.options.checkpoint_every && check.state == RunCheck::not_complete);
    if (!attempt.note.empty()) why = attempt.note;
    if (!attempt.failure.empty()) {
      why = "run " + std::to_string(index) + ": " + attempt.failure;
      return RunResult::failed;
    }
    if (attempt.stopped_by_signal) return RunResult::stopped;
    if (std::string failed = mark_run_done(dir, expected, image_name_of(sweep.options)); !failed.empty()) {
      why = "run " + std::to_string(index) + ": " + failed;
      return RunResult::failed;
    }
    return RunResult::ran;
  } catch (const std::bad_alloc&) {
    why = "run " + std::to_string(index) + ": out of memory";
    return RunResult::failed;
  }
}

// The plan that the folder records, if it records one that can be read.
std::optional<SweepPlan> recorded_plan(const fs::path& out) {
  std::string text, why;
  if (!read_recorded_plan(out, text).empty()) return std::nullopt;
  return parse_plan(text, why);
}

int jobs_for(const BatchOptions& options) {
  return options.jobs > 0 ? options.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Runs `work` on `jobs` threads, this one among them, until all return.
// Threads that the system cannot give (no memory left for their stacks) are
// done without: the work goes on with fewer.
void on_threads(int jobs, const std::function<void()>& work) {
  std::vector<std::thread> threads;
  try {
    for (int j = 1; j < jobs; ++j) threads.emplace_back(work);
  } catch (const std::system_error&) {
  }
  work();
  for (std::thread& t : threads) t.join();
}

struct Refusal {
  std::size_t index;  // the first run of the combination
  std::string why;
};

// The first combination of settings that cannot make a run, checking each
// once, on several threads with a simulation each.
std::optional<Refusal> first_refused_combination(const SweepContext& sweep, const RunPlan& plan, int jobs,
                                                 std::ostream* progress) {
  ProgressBar bar(progress, plan.combinations(), "combinations checked");
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::optional<std::size_t> refused_at;
  std::string why;
  std::atomic<bool> out_of_memory{false};
  auto check = [&] {
    const std::unique_ptr<Simulation> sim = make_simulation();
    PreparedRun prepared;
    for (std::size_t c; (c = next++) < plan.combinations();) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (refused_at && *refused_at < c) return;  // an earlier one is refused already
      }
      const std::size_t index = c * plan.runs() / plan.combinations();
      prepare_run_in(*sim, sweep.options, {plan.combination(c), plan.run(index).seed, sweep.out, true},
                     sweep.settings, sweep.env.decimal_separator, prepared);
      if (prepared.refusal) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!refused_at || c < *refused_at) {
          refused_at = c;
          why = *prepared.refusal;
        }
      }
      bar.step_done();
    }
  };
  auto work = [&] {
    try {
      check();
    } catch (const std::bad_alloc&) {
      out_of_memory = true;  // told on the main thread, which ends the program with a message
    }
  };
  on_threads(static_cast<int>(std::min<std::size_t>(jobs, plan.combinations())), work);
  bar.finish();
  if (out_of_memory) throw std::bad_alloc();
  if (!refused_at) return std::nullopt;
  return Refusal{*refused_at * plan.runs() / plan.combinations(), why};
}

// What this process did of its shard's runs.
struct ShardDone {
  std::size_t ran = 0, done_before = 0;
  std::size_t stopped = 0;  // runs that wrote their checkpoint and stopped after a signal
  std::vector<std::string> errors;  // one per run that failed
};

// Every run of this process's shard, computed from its index, on `jobs`
// threads; runs that another process holds are left to the end and waited for.
ShardDone run_shard(const SweepContext& sweep, const RunPlan& plan, int jobs, std::ostream& err,
                    std::ostream* progress) {
  const std::size_t total = plan.runs();
  const std::size_t shard_count = static_cast<std::size_t>(sweep.options.shard.count);
  const std::size_t shard_index = static_cast<std::size_t>(sweep.options.shard.index);
  const std::size_t mine = total > shard_index ? (total - shard_index + shard_count - 1) / shard_count : 0;

  ProgressBar bar(progress, mine, "runs");
  std::atomic<std::size_t> ran{0}, done_before{0}, stopped{0};
  std::mutex mutex;
  ShardDone done;
  std::vector<std::size_t> busy;  // runs another process was doing
  auto work_through = [&](const std::vector<std::size_t>* only, bool wait) {
    const std::size_t count = only ? only->size() : mine;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      // After a stop signal no run starts; the runs under way write their checkpoints and stop.
      for (std::size_t k; !caught_stop_signal() && (k = next++) < count;) {
        const std::size_t index = only ? (*only)[k] : shard_index + k * shard_count;
        std::string why;
        RunResult result = run_unless_done(sweep, plan, index, false, why);
        if (result == RunResult::busy && wait) {
          {
            std::lock_guard<std::mutex> lock(mutex);
            err << "kivra-batch: run " << index << " is being done by another process; waiting for it\n"
                << std::flush;
          }
          result = run_unless_done(sweep, plan, index, true, why);
        }
        {
          std::lock_guard<std::mutex> lock(mutex);
          if (result == RunResult::failed) done.errors.push_back(why);
          if (result == RunResult::busy) busy.push_back(index);
          if (result == RunResult::ran && !why.empty()) err << "kivra-batch: " << why << "\n";
        }
        if (result == RunResult::ran) ++ran;
        if (result == RunResult::done_before) ++done_before;
        if (result == RunResult::stopped) ++stopped;
        if (result != RunResult::busy && result != RunResult::stopped) bar.step_done();
      }
    };
    on_threads(static_cast<int>(std::min<std::size_t>(jobs, std::max<std::size_t>(count, 1))), work);
  };
  work_through(nullptr, false);
  // Runs that another process held are waited for, one lock at a time, and
  // then found done (or done here, if that process died).
  if (!busy.empty() && !caught_stop_signal()) {
    std::vector<std::size_t> held;
    held.swap(busy);
    std::sort(held.begin(), held.end());
    work_through(&held, true);
  }
  bar.finish();
  done.ran = ran;
  done.done_before = done_before;
  done.stopped = stopped;
  return done;
}

}  // namespace

int run_sweep(const BatchOptions& command, const BatchEnvironment& env, std::ostream& out, std::ostream& err) {
  std::ostream* progress = env.stderr_is_terminal ? &err : nullptr;
  const RunPlan combinations(command.sweeps, command.replicates, 0);
  const std::size_t total = combinations.runs();

  // A folder planned by version 1.0 goes on as it began: its settings file
  // read leniently, its runs' records and checkpoints of that version taken.
  const std::optional<SweepPlan> recorded = recorded_plan(command.out);
  const bool earlier_version = recorded && recorded->from_earlier_version();
  BatchOptions options = command;
  if (earlier_version && !options.lenient_settings) {
    options.lenient_settings = true;
    err << "kivra-batch: " << command.out.string()
        << " was planned by kivra-batch 1.0, which read settings files as the desktop program does; its runs go on "
           "reading it so\n";
  }

  // The settings file is read once: the plan records it and every run reads
  // that text. It is first read as a single run reads it, for its refusals.
  const SettingsSource source = settings_source(options, env.default_settings);
  {
    PreparedRun first = prepare_run(options, {combinations.combination(0), 0u, options.out, true}, source,
                                    env.decimal_separator);
    if (first.refusal) {
      err << "kivra-batch: " << (first.settings_file_refused ? "" : "run 0: ") << *first.refusal << "\n";
      return 2;
    }
    for (const std::string& note : first.notes) err << "kivra-batch: " << note << "\n";
  }
  SettingsSnapshot settings;
  // A study's embedded settings are held in memory already.
  if (std::string why = options.study_settings ? settings.hold(options.study_settings->text(), source.name)
                                               : settings.take(source);
      !why.empty()) {
    err << "kivra-batch: " << why << "\n";
    return 2;
  }

  uint32_t first_seed;
  if (options.seed) {
    first_seed = *options.seed;
  } else if (recorded) {
    first_seed = recorded->first_seed;
    err << "kivra-batch: no --seed given: the sweep goes on with the seed its folder records, " << first_seed << "\n";
  } else {
    RandomSource clock;
    clock.randomize();
    first_seed = static_cast<uint32_t>(clock.state % (kLargestSeed + 1 - total + 1));
  }
  if (first_seed + uint64_t{total} - 1 > kLargestSeed) {
    err << "kivra-batch: --seed " << first_seed << " gives the last of the " << total << " runs the seed "
        << first_seed + uint64_t{total} - 1 << ", more than " << kLargestSeed
        << ", the largest the summary's r_seed column holds\n";
    return 2;
  }
  const RunPlan plan(options.sweeps, options.replicates, first_seed);
  const SweepContext sweep{options, env, settings.source(), settings.text(), options.out, earlier_version};
  const std::string plan_record = plan_text(
      plan_of(options, first_seed, env.decimal_separator, settings.text(), image_name_of(options)));
  {
    // Another plan is refused before the long checks; the folder says so again under its lock.
    std::string recorded_text;
    if (read_recorded_plan(options.out, recorded_text).empty())
      if (const std::string difference = first_plan_difference(recorded_text, plan_record); !difference.empty()) {
        err << "kivra-batch: " << options.out.string() << " holds a sweep with another plan (" << kPlanFile
            << "): " << difference << "; nothing was changed\n";
        return 2;
      }
  }

  // Every distinct combination of settings is checked once before anything
  // is written; the replicates of a combination differ only in their seed.
  const int jobs = jobs_for(options);
  if (const std::optional<Refusal> refused = first_refused_combination(sweep, plan, jobs, progress)) {
    err << "kivra-batch: run " << refused->index << ": " << refused->why << "\n";
    return 2;
  }

  if (const FolderReady ready = ready_sweep_folder(options.out, plan_record, plan, err); ready.code != 0) {
    err << "kivra-batch: " << ready.message << "\n";
    return ready.code;
  } else if (!ready.note.empty() && options.shard.count > 1) {
    // A whole sweep says it once, when it collects.
    err << "kivra-batch: " << ready.note << "\n";
  }

  std::optional<StopSignals> stop_signals;
  if (options.checkpoint_every) stop_signals.emplace();
  const ShardDone done = run_shard(sweep, plan, jobs, err, progress);
  for (const std::string& why : done.errors) err << "kivra-batch: " << why << "\n";
  if (const int signal = caught_stop_signal()) {
    err << "kivra-batch: stopped by " << stop_signal_name(signal) << ": " << done.stopped
        << " runs wrote their checkpoints; the same command started again goes on from them\n";
    return 128 + signal;
  }
  if (!done.errors.empty()) return 1;

  // Shards on many machines leave the summary to `kivra-batch --collect DIR`
  // once all have finished.
  if (options.shard.count == 1) {
    const Collection c = collect_summaries(options.out, err, progress);
    if (!c.note.empty()) err << "kivra-batch: " << c.note << "\n";
    if (!c.summary_failure.empty())
      err << "kivra-batch: the runs are done, but their summary could not be written: " << c.summary_failure << "\n";
    if (c.code != 0) return c.code;
  }
  out << "runs " << total << "\tran " << done.ran << "\tskipped " << done.done_before << "\tseeds " << first_seed << ".."
      << first_seed + static_cast<uint32_t>(total - 1) << "\n";
  return 0;
}

}  // namespace kivra::batch
