#include "app/batch/batch_main.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "app/batch/batch_frontend.h"
#include "app/batch/batch_options.h"
#include "app/batch/history_png.h"
#include "app/batch/run_plan.h"
#include "app/batch/run_setup.h"
#include "app/batch/summary_collection.h"
#include "app/batch/sweep.h"
#include "engine/cycle_driver.h"

namespace kivra::batch {

namespace {

int single_run(const BatchOptions& options, const BatchEnvironment& env, std::ostream& out, std::ostream& err) {
  PreparedRun prepared = prepare_run(options, {{}, options.seed, options.out, false}, env.default_settings,
                                     env.decimal_separator);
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
  Simulation& sim = *prepared.sim;
  BatchFrontend frontend(options.cycle_lines ? &out : nullptr, env.stderr_is_terminal ? &err : nullptr);
  sim.frontend = &frontend;
  const RunOutcome outcome = run_simulation(sim);
  if (outcome.end == RunEnd::refused) {
    err << "kivra-batch: " << outcome.message << "\n";
    return 2;
  }
  if (outcome.end == RunEnd::io_error) {
    err << "kivra-batch: " << outcome.message << "\n";
    return 1;
  }
  if (options.chart) {
    if (const std::string why = save_history_chart(sim, options.out); !why.empty()) {
      err << "kivra-batch: " << why << "\n";
      return 1;
    }
  }
  out << "cycles " << sim.cycle << "\tagents " << sim.run.n_agents << "\tseed "
      << static_cast<uint32_t>(sim.run.seed) << "\n";
  return 0;
}

int collect(const std::filesystem::path& dir, std::ostream& out, std::ostream& err) {
  const Collection c = collect_summaries(dir);
  if (!c.error.empty()) {
    err << "kivra-batch: " << c.error << "\n";
    return 1;
  }
  if (c.runs == 0) {
    err << "kivra-batch: " << (dir / "runs.tsv").string() << " lists no runs\n";
    return 2;
  }
  for (int i : c.incomplete) err << "kivra-batch: " << (dir / run_folder_name(i)).string() << " is not complete\n";
  out << "collected " << c.runs - static_cast<int>(c.incomplete.size()) << " of " << c.runs << " runs\n";
  return c.incomplete.empty() ? 0 : 1;
}

}  // namespace

int batch_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const BatchEnvironment& env) {
  ParsedOptions parsed = parse_batch_options(args, out, err);
  if (!parsed.options) return parsed.exit_code;
  const BatchOptions& options = *parsed.options;
  if (options.collect) return collect(*options.collect, out, err);
  std::optional<ChartDrawing> chart_drawing;  // until every run has ended
  if (options.chart) chart_drawing.emplace();

  // One run writes its tables straight into --out; more runs, or a shard of
  // them, get a folder each.
  // A plan of more runs than anyone could wait for would only fill the memory
  // (and its count could overflow); it is refused before anything is planned.
  constexpr std::size_t kMostRuns = 1000000;
  std::size_t runs = static_cast<std::size_t>(options.replicates);
  for (const Sweep& s : options.sweeps) runs = std::min(runs * s.values.size(), kMostRuns + 1);
  if (runs > kMostRuns) {
    err << "kivra-batch: the sweeps times the replicates make more than " << kMostRuns << " runs\n";
    return 2;
  }
  if (runs == 1 && options.shard.count == 1) return single_run(options, env, out, err);
  // Without --seed every run of a sweep derives its seed from one clock seed.
  uint32_t first_seed;
  if (options.seed) {
    first_seed = *options.seed;
  } else {
    RandomSource clock;
    clock.randomize();
    first_seed = clock.state;
  }
  return run_sweep(options, first_seed, env, out, err);
}

}  // namespace kivra::batch
