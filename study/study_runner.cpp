#include "study/study_runner.h"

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

#include "engine/random_source.h"
#include "engine/simulation.h"
#include "study/design_points.h"
#include "study/run_folder.h"
#include "study/run_numbering.h"
#include "study/run_preparation.h"
#include "study/study_folder.h"
#include "study/study_plan.h"

namespace kivra::study {

namespace fs = std::filesystem;

namespace {

// What became of one run: finished (one way or another), left to the
// process that holds it, or not started after a request to stop.
enum class Turn { finished, busy, not_started };

// One run of the study, unless it is done already or another process is
// doing it: lock its folder, verify, empty it, run, mark it done. The run
// goes on in `sim`, the job's simulation, made for the job's first run that
// is not found done and kept for its next ones.
Turn run_unless_done(const StudyContext& sweep, const RunPlan& plan, SweepRuns& runs, std::size_t index,
                     bool wait, std::unique_ptr<Simulation>& sim, StudyObserver& observer, RunFinished& finished) {
  using Result = RunFinished::Result;
  finished = RunFinished{};
  finished.run = index;
  const auto fail = [&](RunFinished::Stage stage, std::string why) {
    finished.result = Result::failed;
    finished.failed_at = stage;
    finished.why = std::move(why);
    return Turn::finished;
  };
  const fs::path dir = sweep.out / run_folder_name(index);
  const PlannedRun run = plan.run(index);
  try {
    const ExpectedRun expected = runs.run(run);
    // A folder made here is new: nothing in it to verify before its lock.
    std::string why;
    const RunFolder folder = make_run_folder(dir, why);
    if (folder == RunFolder::failed) return fail(RunFinished::Stage::locking, why);
    // A done run is seen without taking its lock; a run that another
    // process holds is never verified half-way through.
    if (folder == RunFolder::there && !wait && verify_run(dir, expected).state == RunCheck::done) {
      finished.result = Result::done_before;
      return Turn::finished;
    }
    FileLock lock;
    switch (lock_run(dir, wait, lock, why, sweep.stop, folder)) {
      case FileLock::Result::busy: return Turn::busy;
      case FileLock::Result::failed: return fail(RunFinished::Stage::locking, why);
      case FileLock::Result::taken: break;
    }
    const bool new_folder = folder == RunFolder::made;
    const RunCheck check = new_folder ? verify_new_run(dir, expected) : verify_run(dir, expected);
    if (check.state == RunCheck::done) {
      finished.result = Result::done_before;
      return Turn::finished;
    }
    // A pause that came while this process waited for the run's lock: the
    // run, left unfinished by another process, is not started here.
    if (sweep.stop && sweep.stop->requested()) return Turn::not_started;
    if (check.state == RunCheck::damaged)
      finished.notes.push_back({StudyNote::Kind::damaged_run_done_again, index, 0, 0, {}, check.problem});
    if (!sim) sim = make_simulation();
    observer.run_started({index, run.seed});
    // Only a run that never finished goes on from its checkpoint; a damaged one is done again whole.
    const RunStart start = check.state == RunCheck::damaged ? RunStart::afresh
                           : new_folder                     ? RunStart::new_folder
                                                            : RunStart::from_checkpoint;
    const RunAttempt attempt = run_into_folder(sweep, run, expected, start, *sim);
    if (attempt.resumed_after)
      finished.notes.push_back({StudyNote::Kind::resumed_from_checkpoint, index, *attempt.resumed_after, 0, {}, ""});
    if (!attempt.checkpoint_refused.empty())
      finished.notes.push_back({StudyNote::Kind::checkpoint_refused, index, 0, 0, {}, attempt.checkpoint_refused});
    if (!attempt.failure.empty()) return fail(RunFinished::Stage::running, attempt.failure);
    if (attempt.stopped) {
      finished.result = Result::stopped;
      finished.checkpoint_cycle = attempt.checkpoint_cycle;
      return Turn::finished;
    }
    if (std::string failed = mark_run_done(dir, expected, image_name_of(sweep.study), *sweep.durable, attempt.summary);
        !failed.empty())
      return fail(RunFinished::Stage::marking_done, failed);
    finished.result = Result::done;
    return Turn::finished;
  } catch (const std::bad_alloc&) {
    return fail(RunFinished::Stage::running, "out of memory");
  }
}

// The plan that the folder records, if it records one that can be read.
std::optional<StudyPlan> recorded_plan(const fs::path& out) {
  std::string text, why;
  if (!read_recorded_plan(out, text).empty()) return std::nullopt;
  return parse_plan(text, why);
}

int threads_for(int jobs) {
  return jobs > 0 ? jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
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

// The first combination of settings that cannot make a run, checking each
// once, on several threads with a simulation each.
std::optional<StudyRefusal> first_refused_combination(const StudyContext& sweep, const RunPlan& plan, int jobs,
                                                      StudyObserver& observer) {
  const std::size_t total = plan.combinations();
  observer.progress({Progress::Stage::checking_combinations, 0, 0, total});
  std::atomic<std::size_t> next{0}, checked{0};
  std::mutex mutex;
  std::optional<std::size_t> refused_at;
  std::string why;
  std::atomic<bool> out_of_memory{false};
  auto check = [&] {
    const std::unique_ptr<Simulation> sim = make_simulation();
    PreparedRun prepared;
    for (std::size_t c; (c = next++) < total;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (refused_at && *refused_at < c) return;  // an earlier one is refused already
      }
      const std::size_t index = c * plan.runs() / total;
      prepare_run_in(*sim, sweep.study, {plan.combination(c), plan.run(index).seed, sweep.out, true}, sweep.settings,
                     sweep.decimal_separator, prepared);
      if (prepared.refusal) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!refused_at || c < *refused_at) {
          refused_at = c;
          why = *prepared.refusal;
        }
      }
      const std::size_t now = ++checked;
      observer.progress({Progress::Stage::checking_combinations, now, now, total});
    }
  };
  auto work = [&] {
    try {
      check();
    } catch (const std::bad_alloc&) {
      out_of_memory = true;  // thrown again on the calling thread
    }
  };
  on_threads(static_cast<int>(std::min<std::size_t>(jobs, total)), work);
  if (out_of_memory) throw std::bad_alloc();
  if (!refused_at) return std::nullopt;
  StudyRefusal refusal;
  refusal.kind = StudyRefusal::Kind::run;
  refusal.run = *refused_at * plan.runs() / total;
  refusal.why = why;
  return refusal;
}

// Every run of this process's shard, computed from its index, on `jobs`
// threads; runs that another process holds are left to the end and waited for.
// With `queued`, those runs only, in that order: a round of replicates until
// sure, counted in the progress after the `counted` runs the study has had
// before it.
void run_shard(const StudyContext& sweep, const RunPlan& plan, int jobs, StudyObserver& observer,
               StudyOutcome& outcome, const std::vector<std::size_t>* queued = nullptr, std::size_t counted = 0) {
  const std::size_t total = plan.runs();
  const std::size_t shard_count = static_cast<std::size_t>(sweep.study.shard.count);
  const std::size_t shard_index = static_cast<std::size_t>(sweep.study.shard.index);
  const std::size_t mine =
      queued ? queued->size() : total > shard_index ? (total - shard_index + shard_count - 1) / shard_count : 0;

  observer.progress({Progress::Stage::running, counted, counted, counted + mine});
  std::atomic<std::size_t> checked{counted}, done{counted};
  std::mutex mutex;
  std::vector<std::size_t> busy;  // runs another process was doing
  auto work_through = [&](const std::vector<std::size_t>* only, bool wait) {
    const std::size_t count = only ? only->size() : mine;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      SweepRuns runs(sweep);
      std::unique_ptr<Simulation> sim;  // the job's, reset for each of its runs
      // After a request to stop no run starts; the runs under way go on, or write their checkpoints and stop.
      for (std::size_t k; !sweep.stop->requested() && (k = next++) < count;) {
        const std::size_t index = only ? (*only)[k] : queued ? (*queued)[k] : shard_index + k * shard_count;
        RunFinished finished;
        Turn turn = run_unless_done(sweep, plan, runs, index, false, sim, observer, finished);
        if (turn == Turn::busy && wait) {
          observer.waiting({index, sweep.out / run_folder_name(index) / kRunLockFile, ""});
          turn = run_unless_done(sweep, plan, runs, index, true, sim, observer, finished);
        }
        if (turn == Turn::busy) {
          std::lock_guard<std::mutex> lock(mutex);
          busy.push_back(index);
        }
        if (turn != Turn::finished) continue;
        {
          std::lock_guard<std::mutex> lock(mutex);
          switch (finished.result) {
            case RunFinished::Result::done: ++outcome.ran; break;
            case RunFinished::Result::done_before: ++outcome.done_before; break;
            case RunFinished::Result::stopped: ++outcome.stopped_runs; break;
            case RunFinished::Result::failed: outcome.failed_runs.push_back(finished); break;
          }
        }
        observer.run_finished(finished);
        if (finished.result == RunFinished::Result::stopped) continue;
        const bool is_done = finished.result != RunFinished::Result::failed;
        const std::size_t now_done = is_done ? ++done : done.load();
        observer.progress({Progress::Stage::running, ++checked, now_done, counted + mine});
      }
    };
    on_threads(static_cast<int>(std::min<std::size_t>(jobs, std::max<std::size_t>(count, 1))), work);
  };
  work_through(nullptr, false);
  // Runs that another process held are waited for, one lock at a time, and
  // then found done (or done here, if that process died).
  if (!busy.empty() && !sweep.stop->requested()) {
    std::vector<std::size_t> held;
    held.swap(busy);
    std::sort(held.begin(), held.end());
    work_through(&held, true);
  }
}

// Replicates until sure, in rounds: every point's first round, then the next
// round of the points whose interval is still too wide, and so on until each
// is sure or has run its M replicates. Which runs a round holds is worked
// out from the runs done, read back from their folders in replicate order, so
// that it never depends on which run finished first, and a study started
// again goes on with the round it was in.
void run_rounds(const StudyContext& sweep, const StudyPlan& planned, const RunPlan& plan, int jobs,
                StudyObserver& observer, StudyOutcome& outcome) {
  const UntilSure& rule = *planned.until_sure;
  PlannedRuns expected;
  if (std::string why = expected.load(planned); !why.empty()) {
    outcome.failure = why;
    return;
  }
  const Replication& replication = plan.replication();
  // The outcomes of each point's replicates found done, in replicate order: a
  // done run stays done, and is read once.
  std::vector<std::vector<double>> known(plan.combinations());
  std::vector<std::size_t> last_queue;
  for (bool first = true;; first = false) {
    std::vector<std::size_t> queue;
    std::size_t needed = 0, known_runs = 0;
    outcome.reached_max.clear();
    for (std::size_t p = 0; p < known.size(); ++p) {
      const PointStanding standing = standing_of_replicates(rule, [&](int r) -> std::optional<double> {
        if (r < static_cast<int>(known[p].size())) return known[p][static_cast<std::size_t>(r)];
        const std::size_t index = run_index(replication, p, r);
        std::string line;
        if (verify_run(sweep.out / run_folder_name(index), expected.run(index), &line).state != RunCheck::done)
          return std::nullopt;
        known[p].push_back(summary_outcome(line, rule.outcome, planned.decimal_separator));
        return known[p].back();
      });
      needed += static_cast<std::size_t>(standing.replicates);
      known_runs += known[p].size();
      if (standing.progress == PointProgress::reached_max) outcome.reached_max.push_back(p);
      for (int r = static_cast<int>(known[p].size()); r < standing.replicates; ++r)
        queue.push_back(run_index(replication, p, r));
    }
    outcome.runs = needed;
    if (first) outcome.done_before += known_runs;
    if (queue.empty()) return;
    // A round whose runs were all done and still are not found done: never
    // run it again and again.
    if (queue == last_queue) {
      outcome.failure = "run " + std::to_string(queue.front()) + " was done but its folder is not found done";
      return;
    }
    run_shard(sweep, plan, jobs, observer, outcome, &queue, known_runs);
    if (sweep.stop->requested() || !outcome.failed_runs.empty()) return;
    last_queue = std::move(queue);
  }
}

StudyOutcome refused(StudyRefusal refusal) {
  StudyOutcome outcome;
  outcome.result = StudyOutcome::Result::refused;
  outcome.refusal = std::move(refusal);
  return outcome;
}

StudyOutcome run_study_or_throw(const StudyRunSetup& setup, StudyObserver& observer, const StopRequest& stop) {
  // A round is decided from every point's runs before it: shards, each doing
  // a share of the runs, would have to wait for one another between rounds.
  if (setup.study.until_sure && setup.study.shard.count > 1)
    return refused({StudyRefusal::Kind::settings_file, 0, 0, 0, 0, 0, {},
                    "replicates until sure are decided round by round from all of a point's runs, which one "
                    "process does; run such a study without --shard"});
  // The points' count and the runs' numbering do not depend on the seed,
  // which a random design draws its points from.
  const bool sampled = setup.study.design.kind != DesignKind::grid;
  const RunPlan combinations(setup.study.sweeps, Replication{0, replicate_block(setup.study), false});
  const std::size_t points =
      sampled ? sampled_point_count(setup.study.design, setup.study.ranges.size()) : combinations.combinations();
  const std::size_t total = points * static_cast<std::size_t>(replicate_block(setup.study));

  // A folder planned by version 1.0 goes on as it began: its settings file
  // read leniently, its runs' records and checkpoints of that version taken.
  const std::optional<StudyPlan> recorded = recorded_plan(setup.out);
  const bool earlier_version = recorded && recorded->from_earlier_version();
  if (recorded) {
    // A build of another results version adds no runs to the study.
    const PlanningBuildCheck build = check_planning_build(setup.out, *recorded);
    if (build.refused) {
      StudyRefusal refusal{StudyRefusal::Kind::another_results_version};
      refusal.folder = setup.out;
      refusal.why = build.message;
      return refused(refusal);
    }
    if (!build.message.empty() && setup.study.shard.count > 1)
      observer.note({StudyNote::Kind::planned_by_another_build, 0, 0, 0, setup.out, build.message});
  }
  Study study = setup.study;
  if (earlier_version && !study.lenient_settings) {
    study.lenient_settings = true;
    observer.note({StudyNote::Kind::planned_by_earlier_version, 0, 0, 0, setup.out, ""});
  }

  // The settings file is read once: the plan records it and every run reads
  // that text. It is first read as a single run reads it, for its refusals.
  // Settings the study embeds are held as they are, and read as such a file.
  SettingsSnapshot settings;
  SettingsSource first_source = setup.settings;
  if (study.embedded_settings) {
    if (std::string why = settings.hold(study.embedded_settings->text, study.embedded_settings->name); !why.empty())
      return refused({StudyRefusal::Kind::settings_unreadable, 0, 0, 0, 0, 0, {}, why});
    first_source = settings.source();
  }
  {
    const PreparedRun first =
        prepare_run(study, {sampled ? std::vector<KeySetting>() : combinations.combination(0), 0u, setup.out, true},
                    first_source, setup.decimal_separator);
    if (first.refusal) {
      StudyRefusal refusal;
      refusal.kind = first.settings_file_refused ? StudyRefusal::Kind::settings_file : StudyRefusal::Kind::run;
      refusal.why = *first.refusal;
      return refused(refusal);
    }
    for (const std::string& note : first.notes)
      observer.note({StudyNote::Kind::settings_adjusted, 0, 0, 0, {}, note});
  }
  if (std::string why = study.embedded_settings ? "" : settings.take(setup.settings); !why.empty()) {
    StudyRefusal refusal;
    refusal.kind = StudyRefusal::Kind::settings_unreadable;
    refusal.why = why;
    return refused(refusal);
  }

  uint32_t first_seed;
  if (study.first_seed) {
    first_seed = *study.first_seed;
  } else if (recorded) {
    first_seed = recorded->first_seed;
    observer.note({StudyNote::Kind::seed_from_folder, 0, 0, first_seed, setup.out, ""});
  } else {
    RandomSource clock;
    clock.randomize();
    first_seed = static_cast<uint32_t>(clock.state % (uint64_t{kLargestSeed} + 1 - total + 1));
  }
  if (const auto last_seed = seed_beyond_range({first_seed, replicate_block(study), study.common_seeds}, points)) {
    StudyRefusal refusal;
    refusal.kind = StudyRefusal::Kind::seed_too_large;
    refusal.first_seed = first_seed;
    refusal.runs = total;
    refusal.last_seed = *last_seed;
    refusal.largest_seed = kLargestSeed;
    return refused(refusal);
  }
  const StudyPlan planned = plan_of(study, first_seed, setup.decimal_separator, settings.text(), image_name_of(study));
  const RunPlan plan = runs_of(planned);
  DurableBatches durable(setup.out, {});
  const StudyContext sweep{study,     setup.decimal_separator, &stop, settings.source(), settings.text(),
                           setup.out, earlier_version,
                           [&observer](std::size_t run, int32_t cycle) { observer.cycle_reached({run, cycle}); },
                           &durable};
  const std::string plan_record = plan_text(planned);
  // The plan this one extends, when the folder records the same study with a
  // smaller N of the same Sobol or sensitivity design: its runs keep their
  // indices and the plan is replaced by the larger one.
  std::string extended_plan;
  {
    // Another plan is refused before the long checks; the folder says so again under its lock.
    std::string recorded_text;
    if (read_recorded_plan(setup.out, recorded_text).empty()) {
      if (recorded && recorded->design.n < study.design.n && extends(study.design, recorded->design)) {
        Study smaller = study;
        smaller.design = recorded->design;
        const std::string smaller_plan = plan_text(
            plan_of(smaller, first_seed, setup.decimal_separator, settings.text(), image_name_of(smaller)));
        if (smaller_plan == recorded_text) extended_plan = recorded_text;
      }
      if (const std::string difference = first_plan_difference(recorded_text, plan_record);
          !difference.empty() && extended_plan.empty()) {
        StudyRefusal refusal;
        refusal.kind = StudyRefusal::Kind::another_plan;
        refusal.folder = setup.out;
        refusal.why = difference;
        return refused(refusal);
      }
    }
  }

  // Every distinct combination of settings is checked once before anything
  // is written; the replicates of a combination differ only in their seed.
  const int jobs = threads_for(setup.jobs);
  if (std::optional<StudyRefusal> refusal = first_refused_combination(sweep, plan, jobs, observer))
    return refused(*refusal);

  StudyOutcome outcome;
  outcome.runs = total;
  outcome.planned_runs = total;
  outcome.first_seed = first_seed;
  const WaitingForLock waiting = [&observer](const fs::path& lock_file, const std::string& whose) {
    observer.waiting({std::nullopt, lock_file, whose});
  };
  const FolderReady ready = ready_sweep_folder(setup.out, plan_record, plan, waiting, &stop, extended_plan);
  if (ready.state == FolderReady::refused) {
    StudyRefusal refusal;
    refusal.kind = StudyRefusal::Kind::folder;
    refusal.folder = setup.out;
    refusal.why = ready.message;
    return refused(refusal);
  }
  if (ready.state == FolderReady::failed && stop.stops_runs()) {
    // The wait for the folder's lock ended on the request.
    outcome.result = StudyOutcome::Result::stopped;
    outcome.stop = stop.kind();
    return outcome;
  }
  if (ready.state == FolderReady::failed) {
    outcome.result = StudyOutcome::Result::failed;
    outcome.failure = ready.message;
    return outcome;
  }
  if (!extended_plan.empty())
    observer.note({StudyNote::Kind::design_extended, 0, 0, 0, setup.out, design_text(recorded->design)});
  // A whole study says it once, when it collects.
  if (!ready.note.empty() && study.shard.count > 1)
    observer.note({StudyNote::Kind::entries_left_alone, 0, 0, 0, setup.out, ready.note});

  if (study.until_sure)
    run_rounds(sweep, planned, plan, jobs, observer, outcome);
  else
    run_shard(sweep, plan, jobs, observer, outcome);
  // However the runs ended, those marked done reach the disk before the study says so.
  if (std::string unsynced = durable.finish(); !unsynced.empty()) {
    outcome.result = StudyOutcome::Result::failed;
    outcome.failure = unsynced;
    return outcome;
  }
  if (!outcome.failure.empty()) {
    outcome.result = StudyOutcome::Result::failed;
    return outcome;
  }
  if (stop.requested()) {
    outcome.result = StudyOutcome::Result::stopped;
    outcome.stop = stop.kind();
    return outcome;
  }
  if (!outcome.failed_runs.empty()) {
    outcome.result = StudyOutcome::Result::failed;
    return outcome;
  }
  // Shards on many machines leave the summary to a collection of its own
  // once all have finished.
  if (study.shard.count == 1)
    outcome.collection = collect_summaries(setup.out, waiting, [&observer](std::size_t checked, std::size_t total) {
      observer.progress({Progress::Stage::verifying, checked, checked, total});
    });
  return outcome;
}

}  // namespace

StudyOutcome run_study(const StudyRunSetup& setup, StudyObserver& observer, const StopRequest& stop) {
  try {
    return run_study_or_throw(setup, observer, stop);
  } catch (const std::bad_alloc&) {
    StudyOutcome outcome;
    outcome.result = StudyOutcome::Result::failed;
    outcome.failure = "out of memory";
    return outcome;
  }
}

}  // namespace kivra::study
