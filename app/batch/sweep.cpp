#include "app/batch/sweep.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "app/batch/batch_frontend.h"
#include "app/batch/history_png.h"
#include "app/batch/progress_bar.h"
#include "app/batch/run_plan.h"
#include "app/batch/run_setup.h"
#include "app/batch/summary_collection.h"
#include "engine/cycle_driver.h"

namespace kivra::batch {

namespace {

RunSetup setup_of(const PlannedRun& run, const std::filesystem::path& out) {
  return {run.swept, run.seed, out / run_folder_name(run.index), /*force_summary=*/true};
}

// One run into its folder, which is emptied first: a run killed part-way may
// have left tables behind, and the summary is appended to.
std::string run_into_folder(const BatchOptions& options, const PlannedRun& run, const BatchEnvironment& env) {
  const RunSetup setup = setup_of(run, options.out);
  std::error_code ec;
  std::filesystem::remove_all(setup.out, ec);
  std::filesystem::create_directories(setup.out, ec);
  if (ec) return setup.out.string() + ": " + ec.message();
  PreparedRun prepared = prepare_run(options, setup, env.default_settings, env.decimal_separator);
  if (prepared.refusal) return "run " + std::to_string(run.index) + ": " + *prepared.refusal;
  BatchFrontend quiet(nullptr, nullptr);
  prepared.sim->frontend = &quiet;
  const RunOutcome outcome = run_simulation(*prepared.sim);
  if (outcome.end == RunEnd::io_error || outcome.end == RunEnd::refused)
    return "run " + std::to_string(run.index) + ": " + outcome.message;
  if (options.chart)
    if (const std::string why = save_history_chart(*prepared.sim, setup.out); !why.empty())
      return "run " + std::to_string(run.index) + ": " + why;
  mark_run_complete(setup.out);
  return "";
}

}  // namespace

int run_sweep(const BatchOptions& options, uint32_t first_seed, const BatchEnvironment& env, std::ostream& out,
              std::ostream& err) {
  const std::vector<PlannedRun> all = plan_runs(options.sweeps, options.replicates, first_seed);
  std::vector<PlannedRun> mine;
  for (const PlannedRun& run : all)
    if (in_shard(run, options.shard)) mine.push_back(run);

  // Every run's parameters are checked before anything is written.
  for (const PlannedRun& run : mine) {
    PreparedRun prepared = prepare_run(options, setup_of(run, options.out), env.default_settings, env.decimal_separator);
    if (prepared.refusal) {
      err << "kivra-batch: run " << run.index << ": " << *prepared.refusal << "\n";
      return 2;
    }
    if (run.index == mine.front().index)
      for (const std::string& note : prepared.notes) err << "kivra-batch: " << note << "\n";
  }

  std::error_code ec;
  std::filesystem::create_directories(options.out, ec);
  if (ec) {
    err << "kivra-batch: " << options.out.string() << ": " << ec.message() << "\n";
    return 1;
  }
  if (std::string why = write_file_atomically(options.out / "runs.tsv", runs_table(options.sweeps, all));
      !why.empty()) {
    err << "kivra-batch: " << why << "\n";
    return 1;
  }

  std::vector<const PlannedRun*> to_run;
  int skipped = 0;
  for (const PlannedRun& run : mine) {
    if (run_complete(options.out / run_folder_name(run.index)))
      ++skipped;  // a job started again goes on where it was killed
    else
      to_run.push_back(&run);
  }

  ProgressBar progress(env.stderr_is_terminal ? &err : nullptr, static_cast<int>(to_run.size()));
  std::atomic<std::size_t> next{0};
  std::mutex errors_mutex;
  std::vector<std::string> errors;
  const int jobs = std::max(1, std::min<int>(options.jobs > 0 ? options.jobs : std::thread::hardware_concurrency(),
                                             static_cast<int>(to_run.size())));
  auto work = [&] {
    for (std::size_t i; (i = next++) < to_run.size();) {
      const std::string why = run_into_folder(options, *to_run[i], env);
      if (!why.empty()) {
        std::lock_guard<std::mutex> lock(errors_mutex);
        errors.push_back(why);
      }
      progress.run_done();
    }
  };
  std::vector<std::thread> threads;
  for (int j = 1; j < jobs; ++j) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  progress.finish();

  for (const std::string& why : errors) err << "kivra-batch: " << why << "\n";
  if (!errors.empty()) return 1;

  // Shards on many machines would write the summary at once: each leaves it
  // to `kivra-batch --collect DIR` once all have finished.
  if (options.shard.count == 1) {
    const Collection c = collect_summaries(options.out);
    if (!c.error.empty()) {
      err << "kivra-batch: " << c.error << "\n";
      return 1;
    }
  }
  out << "runs " << all.size() << "\tran " << to_run.size() << "\tskipped " << skipped << "\tseeds " << first_seed
      << ".." << first_seed + static_cast<uint32_t>(all.size() - 1) << "\n";
  return 0;
}

}  // namespace kivra::batch
