#include "app/batch/batch_main.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <system_error>

#include "app/batch/batch_frontend.h"
#include "app/batch/batch_options.h"
#include "app/batch/fd_output.h"
#include "app/batch/folder_files.h"
#include "app/batch/history_png.h"
#include "app/batch/offscreen_drawing.h"
#include "app/batch/qt_messages.h"
#include "app/batch/report/sweep_report.h"
#include "app/batch/run_setup.h"
#include "app/batch/stop_signals.h"
#include "app/batch/sweep_plan.h"
#include "app/batch/summary_collection.h"
#include "app/batch/sweep.h"
#include "engine/checkpoint.h"
#include "engine/cycle_driver.h"
#include "engine/run_summary.h"
#include "engine/table_file.h"

namespace kivra::batch {

namespace {

namespace fs = std::filesystem;

// Whether the summary that a run appends to ends in the middle of a line (a
// run killed while writing it by an earlier version, or an edit).
bool summary_ends_mid_line(const Simulation& sim) {
  const std::string path = table_path(sim.output, kRunSummaryName);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  char last = '\n';
  if (size > 0 && ::pread(fd, &last, 1, size - 1) != 1) last = '\n';
  ::close(fd);
  return last != '\n';
}

// Plays a prepared or loaded run to its end with the options' checkpoints,
// charts and lines, and tells how it ended.
int play_single_run(Simulation& sim, const BatchOptions& options, const BatchEnvironment& env, const fs::path& dir,
                    bool resume, std::ostream& out, std::ostream& err) {
  if (sim.params.save_summary && summary_ends_mid_line(sim))
    err << "kivra-batch: " << table_path(sim.output, kRunSummaryName)
        << " ends in the middle of a line; that line is left as it is and this run's line starts on a new one\n";
  BatchFrontend frontend(options.cycle_lines ? &out : nullptr, env.stderr_is_terminal ? &err : nullptr);
  sim.frontend = &frontend;
  const fs::path checkpoint = dir / kCheckpointFileName;
  std::optional<StopSignals> stop_signals;
  if (options.checkpoint_every) {
    stop_signals.emplace();
    frontend.write_checkpoints({&sim, checkpoint.string(), *options.checkpoint_every});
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
  if (const int signal = frontend.stopped_by_signal()) {
    err << "kivra-batch: stopped by " << stop_signal_name(signal) << "; the run's checkpoint " << checkpoint.string()
        << " holds it after cycle " << frontend.last_checkpoint_cycle()
        << "; kivra-batch --resume " << dir.string() << " goes on with it\n";
    return 128 + signal;
  }
  if (options.chart) {
    if (const std::string why = save_history_chart(sim, dir); !why.empty()) {
      err << "kivra-batch: " << why << "\n";
      return 1;
    }
  }
  // A finished run has nothing to go on with; its checkpoint, resumed,
  // would append a second summary line.
  if (options.checkpoint_every || resume) {
    std::error_code ec;
    fs::remove(checkpoint, ec);
  }
  out << "cycles " << sim.cycle << "\tagents " << sim.run.n_agents << "\tseed "
      << static_cast<uint32_t>(sim.run.seed) << "\n";
  return 0;
}

int single_run(const BatchOptions& options, const BatchEnvironment& env, std::ostream& out, std::ostream& err) {
  // The summary's r_seed column holds a signed 32-bit number.
  if (options.seed && *options.seed > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
    err << "kivra-batch: --seed " << *options.seed << " is more than " << std::numeric_limits<int32_t>::max()
        << ", the largest the summary's r_seed column holds\n";
    return 2;
  }
  PreparedRun prepared = prepare_run(options, {{}, options.seed, options.out, false},
                                     settings_source(options, env.default_settings), env.decimal_separator);
  for (const std::string& note : prepared.notes) err << "kivra-batch: " << note << "\n";
  if (prepared.refusal) {
    err << "kivra-batch: " << *prepared.refusal << "\n";
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(options.out, ec);
  if (ec) {
    err << "kivra-batch: " << options.out.string() << ": " << ec.message() << "\n";
    return 1;
  }
  return play_single_run(*prepared.sim, options, env, options.out, false, out, err);
}

// --resume DIR: the run of DIR's checkpoint, on to its end.
int resume_run(const BatchOptions& options, const BatchEnvironment& env, std::ostream& out, std::ostream& err) {
  const fs::path dir = *options.resume;
  std::error_code ec;
  if (fs::exists(dir / kPlanFile, ec)) {
    err << "kivra-batch: " << dir.string() << " holds a sweep; start the sweep's command again (with "
        << "--checkpoint-every) and its runs go on from their checkpoints\n";
    return 2;
  }
  const std::unique_ptr<Simulation> sim = make_simulation();
  sim->output.dir = dir.string();
  const CheckpointLoad load = load_checkpoint(*sim, (dir / kCheckpointFileName).string());
  if (!load.loaded()) {
    err << "kivra-batch: " << load.message << "\n";
    return load.refusal == CheckpointRefusal::unreadable ? 1 : 2;
  }
  // A run killed while writing its checkpoint left the new one half made
  // beside the old; the folder is to end as the uninterrupted run's.
  if (const std::string failed = remove_leftover_temporaries(dir, kCheckpointFileName); !failed.empty()) {
    err << "kivra-batch: " << failed << "\n";
    return 1;
  }
  return play_single_run(*sim, options, env, dir, true, out, err);
}

int collect(const std::filesystem::path& dir, const BatchEnvironment& env, std::ostream& out, std::ostream& err) {
  const Collection c = collect_summaries(dir, err, env.stderr_is_terminal ? &err : nullptr);
  if (c.code == 2) return 2;
  out << "collected " << c.verified << " of " << c.runs << " runs\n";
  return c.code;
}

int run_batch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              const BatchEnvironment& env) {
  ParsedOptions parsed = parse_batch_options(args, out, err);
  if (!parsed.options) return parsed.exit_code;
  const BatchOptions& options = *parsed.options;
  std::optional<ChartDrawing> chart_drawing;  // until every run has ended and the report is drawn
  if (options.chart || options.report || options.report_of) chart_drawing.emplace(batch_qt_messages);
  if (options.report_of) return write_report(*options.report_of, env, out, err);
  if (options.collect) {
    const int code = collect(*options.collect, env, out, err);
    if (!options.report || code == 2) return code;
    return std::max(code, write_report(*options.collect, env, out, err));
  }

  // One run writes its tables straight into --out; more runs, or a shard of
  // them, get a folder each.
  // A plan of more runs than anyone could wait for is refused before
  // anything is planned (its count could overflow).
  constexpr std::size_t kMostRuns = 1000000;
  std::size_t runs = static_cast<std::size_t>(options.replicates);
  for (const Sweep& s : options.sweeps) runs = std::min(runs * s.values.size(), kMostRuns + 1);
  if (runs > kMostRuns) {
    err << "kivra-batch: the sweeps times the replicates make more than " << kMostRuns << " runs\n";
    return 2;
  }
  if (options.resume) return resume_run(options, env, out, err);
  const int code = runs == 1 && options.shard.count == 1 ? single_run(options, env, out, err)
                                                          : run_sweep(options, env, out, err);
  // A refused command wrote nothing to report on; a run that failed leaves
  // the others, which the report shows, naming the one left out.
  if (!options.report || code == 2) return code;
  const int reported = write_report(options.out, env, out, err);
  return code != 0 ? code : reported;
}

}  // namespace

int batch_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const BatchEnvironment& env) {
  int code;
  try {
    code = run_batch(args, out, err, env);
  } catch (const std::bad_alloc&) {
    err << "kivra-batch: out of memory\n";
    code = 1;
  }
  // Lines that never reached standard output are a failure, not a success.
  if (const std::string why = output_failure(out); !why.empty()) {
    err << "kivra-batch: standard output: " << why << "\n";
    if (code == 0) code = 1;
  }
  return code;
}

}  // namespace kivra::batch
