/*
 * Replays one run of a recorded study into a folder outside it. The run's index comes from its
 * folder's name and the plan from the folder above it. The run is prepared from the plan's
 * settings, swept values and seed, then simulated until the cycle asked for. There a frontend
 * flushes the detailed table, saves a checkpoint and asks the simulation to stop. Each check that
 * fails returns a ReplayedRun holding only the refusal.
 */
#include "study/run_replay.h"

#include "engine/checkpoint.h"
#include "engine/cycle_driver.h"
#include "engine/detailed_table.h"
#include "engine/table_error.h"
#include "study/headless_frontend.h"
#include "study/run_numbering.h"
#include "study/run_preparation.h"
#include "study/settings_snapshot.h"
#include "study/study_folder.h"
#include "study/study_plan.h"

namespace kivra::study {

namespace fs = std::filesystem;

namespace {

// Saves the run's checkpoint at the end of cycle `until` and stops it there.
class ReplayFrontend : public HeadlessFrontend {
 public:
  ReplayFrontend(Simulation& sim, int32_t until, std::string path) : sim_(sim), until_(until), path_(std::move(path)) {}
  // Runs after every cycle. saved_ makes the save happen once, even if more cycles end before the
  // stop request takes hold.
  void cycle_ended(const Simulation& sim) override {
    HeadlessFrontend::cycle_ended(sim);
    if (saved_ || cycles_completed(sim) < until_) return;
    saved_ = true;
    // The rows still buffered go to the table first: the checkpoint then
    // records a table that holds every cycle up to this one, which is what the
    // replay's folder shows while the windows wait.
    try {
      flush_detailed_rows(sim_);
    } catch (const TableError& e) {
      failure_ = e.what();
      request_stop(sim_);
      return;
    }
    // An empty failure_ means the checkpoint was written; the caller tests this before saved().
    failure_ = save_checkpoint(sim, path_);
    request_stop(sim_);
  }
  bool saved() const { return saved_; }
  const std::string& failure() const { return failure_; }

 private:
  Simulation& sim_;
  int32_t until_;
  std::string path_;
  bool saved_ = false;
  std::string failure_;
};

// Compares path components after weakly_canonical, so /a/study/x is inside /a/study but /a/studyx
// is not. The empty last component of a folder given with a trailing separator ends the loop as
// its end would.
bool inside(const fs::path& folder, const fs::path& path) {
  std::error_code ec;
  const fs::path f = fs::weakly_canonical(folder, ec), p = fs::weakly_canonical(path, ec);
  auto fi = f.begin(), pi = p.begin();
  for (; fi != f.end() && !fi->empty(); ++fi, ++pi)
    if (pi == p.end() || *fi != *pi) return false;
  return true;
}

ReplayedRun refused(const std::string& why) {
  ReplayedRun r;
  r.refusal = why;
  return r;
}

}  // namespace

ReplayedRun replay_study_run(const fs::path& run_dir, std::optional<int32_t> cycle, const fs::path& out) {
  // A trailing separator, as in s/run_0003/, leaves an empty filename; the parent s/run_0003 is
  // taken instead.
  const fs::path run = run_dir.filename().empty() ? run_dir.parent_path() : run_dir;
  // A bare run_0003 has no parent: its study is the current folder.
  const fs::path folder = run.parent_path().empty() ? fs::path(".") : run.parent_path();
  const long long index = run_index_of_folder(run.filename().string());
  if (index < 0) return refused(run.string() + " is no run of a study (a folder named run_NNNN)");
  std::string text;
  if (std::string why = read_recorded_plan(folder, text); !why.empty())
    return refused(folder.string() + " holds no study: " + why);
  std::string why;
  const std::optional<StudyPlan> plan = parse_plan(text, why);
  if (!plan) return refused((folder / kPlanFile).string() + ": " + why);
  const RunPlan runs(plan->sweeps, plan->replicates, plan->first_seed);
  if (static_cast<std::size_t>(index) >= runs.runs())
    return refused(run.string() + ": the study has " + std::to_string(runs.runs()) + " runs");
  if (inside(folder, out))
    return refused(out.string() + " lies inside the study's folder " + folder.string() +
                   ", which a replay never writes into; choose another");

  Study study = study_of(*plan);
  study.shard = {};
  SettingsSnapshot settings;
  if (std::string failed = settings.hold(plan->settings_text, (folder / kPlanFile).string()); !failed.empty())
    return refused(failed);
  const PlannedRun planned = runs.run(static_cast<std::size_t>(index));
  PreparedRun prepared =
      prepare_run(study, {planned.swept, planned.seed, out, true}, settings.source(), plan->decimal_separator);
  if (prepared.refusal) return refused(*prepared.refusal);
  Simulation& sim = *prepared.sim;
  const int32_t last = sim.params.n_cycles;
  // Without --cycle the run goes to its last cycle. A run of no cycles is therefore always
  // refused, since until is then below 1.
  const int32_t until = cycle.value_or(last);
  if (until < 1 || until > last)
    return refused("--cycle " + std::to_string(until) + ": the run has cycles 1 to " + std::to_string(last));

  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) return refused(out.string() + ": " + ec.message());

  ReplayedRun replayed;
  replayed.checkpoint = out / kReplayCheckpointFile;
  replayed.index = static_cast<std::size_t>(index);
  replayed.seed = planned.seed;
  replayed.cycle = until;
  replayed.decimal_separator = plan->decimal_separator;
  ReplayFrontend frontend(sim, until, replayed.checkpoint.string());
  sim.frontend = &frontend;
  const RunOutcome outcome = run_simulation(sim);
  // Only an I/O error or a refused run ends the replay with the simulation's own message. The stop
  // the frontend asks for ends it normally, and the frontend's state decides the rest.
  if (outcome.end == RunEnd::io_error || outcome.end == RunEnd::refused) return refused(outcome.message);
  if (!frontend.failure().empty()) return refused("the replay's checkpoint: " + frontend.failure());
  // Nothing saved means the simulation ended before reaching until.
  if (!frontend.saved()) return refused("the run ended before cycle " + std::to_string(until));
  return replayed;
}

}  // namespace kivra::study
