// A study run through the library as a window would run it: what its
// observer is told, as values, and what the runner returns.

#include "study/study_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/agent_table.h"
#include "engine/checkpoint.h"
#include "study/folder_files.h"
#include "study/run_folder.h"
#include "study/run_numbering.h"
#include "study/study_folder.h"
#include "small_run.h"
#include "temp_folder.h"

namespace kivra::study {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using Result = RunFinished::Result;
using Kind = StudyNote::Kind;

// Everything the observer is told, kept from any thread.
class Recorder : public StudyObserver {
 public:
  // Called at each cycle told, with the study's stop request.
  std::function<void(const CycleReached&)> on_cycle;

  void note(const StudyNote& n) override {
    std::lock_guard<std::mutex> lock(mutex_);
    notes.push_back(n.kind);
  }
  void run_started(const RunStarted& r) override {
    std::lock_guard<std::mutex> lock(mutex_);
    started.insert(r.run);
  }
  void cycle_reached(const CycleReached& c) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      first_cycle_told.emplace(c.run, c.cycle);
    }
    if (on_cycle) on_cycle(c);
  }
  void run_finished(const RunFinished& r) override {
    std::lock_guard<std::mutex> lock(mutex_);
    finished[r.run] = r.result;
    for (const StudyNote& n : r.notes) run_notes[r.run].push_back(n);
    if (r.result == Result::stopped) checkpoint_cycle[r.run] = r.checkpoint_cycle;
  }
  void waiting(const LockWait& w) override {
    std::lock_guard<std::mutex> lock(mutex_);
    waited_for_runs.push_back(w.run);
  }
  void progress(const Progress& p) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Told from several threads, the counts may arrive out of order: the highest are kept.
    if (p.stage != Progress::Stage::running) return;
    most_running.checked = std::max(most_running.checked, p.checked);
    most_running.done = std::max(most_running.done, p.done);
    most_running.total = p.total;
  }

  std::vector<Kind> notes;
  std::set<std::size_t> started;
  std::map<std::size_t, int32_t> first_cycle_told;
  std::map<std::size_t, Result> finished;
  std::map<std::size_t, std::vector<StudyNote>> run_notes;
  std::map<std::size_t, int32_t> checkpoint_cycle;
  std::vector<std::optional<std::size_t>> waited_for_runs;
  Progress most_running{Progress::Stage::running};

 private:
  std::mutex mutex_;
};

// Three runs (three values of one key) of a small world, on `jobs` threads.
StudyRunSetup small_study(const TempFolder& dir, int jobs) {
  dir.write("kivraopt.ini", kivra::testing::small_run_settings(30, "save_details=1\n"));
  StudyRunSetup setup;
  setup.study.sweeps = {{"general", "ini_n_agents", {"16", "20", "24"}}};
  setup.study.first_seed = 7;
  setup.settings = {dir / "kivraopt.ini", "kivraopt.ini", true};
  setup.out = dir / "study";
  setup.jobs = jobs;
  return setup;
}

StudyOutcome run_quietly(const StudyRunSetup& setup) {
  StudyObserver quiet;
  StopRequest never;
  return run_study(setup, quiet, never);
}

// Holds run 1's lock, as another process doing it would, for a moment.
struct HeldRun {
  FileLock lock;
  std::thread releaser;
  explicit HeldRun(const fs::path& out) {
    std::string why;
    EXPECT_EQ(lock.take(out / run_folder_name(1) / kRunLockFile, false, why), FileLock::Result::taken) << why;
    releaser = std::thread([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      lock.release();
    });
  }
  ~HeldRun() { releaser.join(); }
};

struct Case {
  const char* name;
  int jobs;
  // Done to the folder of a study already run once to its end, before the
  // study is run again; null: a fresh folder.
  std::function<void(const fs::path& out)> before;
  StopKind stop_at_first_cycle;
  StudyOutcome::Result result;
  std::map<std::size_t, Result> finished;
  std::size_t ran, done_before, stopped;
  std::map<std::size_t, Kind> run_notes;
  std::vector<std::optional<std::size_t>> waited_for;
};

TEST(StudyRunner, TellsItsObserverWhatBecameOfEachRunAndReturnsTheOutcome) {
  std::optional<HeldRun> held;
  const std::vector<Case> cases = {
      {"a fresh study", 2, nullptr, StopKind::none, StudyOutcome::Result::done,
       {{0, Result::done}, {1, Result::done}, {2, Result::done}}, 3, 0, 0, {}, {}},
      {"a restart of a done study", 2, [](const fs::path&) {}, StopKind::none, StudyOutcome::Result::done,
       {{0, Result::done_before}, {1, Result::done_before}, {2, Result::done_before}}, 0, 3, 0, {}, {}},
      {"a damaged run", 2,
       [](const fs::path& out) {
         const fs::path summary = out / run_folder_name(1) / "kivramr.dat";
         testing::write_file(summary, testing::read_file(summary) + "x");
       },
       StopKind::none, StudyOutcome::Result::done,
       {{0, Result::done_before}, {1, Result::done}, {2, Result::done_before}}, 1, 2, 0,
       {{1, Kind::damaged_run_done_again}}, {}},
      {"a run another process holds and leaves unfinished", 1,
       [&held](const fs::path& out) {
         fs::remove(out / run_folder_name(1) / kRunDoneFile);
         held.emplace(out);
       },
       StopKind::none, StudyOutcome::Result::done,
       {{0, Result::done_before}, {1, Result::done}, {2, Result::done_before}}, 1, 2, 0, {}, {1}},
      {"a stop request", 1, nullptr, StopKind::stop_with_checkpoint, StudyOutcome::Result::stopped,
       {{0, Result::stopped}}, 0, 0, 1, {}, {}},
      {"a pause", 1, nullptr, StopKind::no_new_runs, StudyOutcome::Result::stopped, {{0, Result::done}}, 1, 0, 0, {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const StudyRunSetup setup = small_study(dir, c.jobs);
    if (c.before) {
      ASSERT_EQ(run_quietly(setup).result, StudyOutcome::Result::done);
      c.before(setup.out);
    }
    Recorder told;
    StopRequest stop;
    if (c.stop_at_first_cycle != StopKind::none)
      told.on_cycle = [&](const CycleReached&) { stop.request(c.stop_at_first_cycle, "the test"); };
    const StudyOutcome outcome = run_study(setup, told, stop);
    held.reset();

    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(told.finished, c.finished);
    EXPECT_EQ(outcome.ran, c.ran);
    EXPECT_EQ(outcome.done_before, c.done_before);
    EXPECT_EQ(outcome.stopped_runs, c.stopped);
    EXPECT_EQ(outcome.runs, 3u);
    EXPECT_EQ(outcome.first_seed, 7u);
    EXPECT_TRUE(outcome.failed_runs.empty());
    EXPECT_EQ(told.waited_for_runs, c.waited_for);
    std::map<std::size_t, Kind> run_notes;
    for (const auto& [run, notes] : told.run_notes)
      for (const StudyNote& n : notes) run_notes.emplace(run, n.kind);
    EXPECT_EQ(run_notes, c.run_notes);
    EXPECT_TRUE(told.notes.empty());

    // Only the runs that ran here started, and each told its cycles.
    std::set<std::size_t> ran_here;
    for (const auto& [run, result] : c.finished)
      if (result == Result::done || result == Result::stopped) ran_here.insert(run);
    EXPECT_EQ(told.started, ran_here);
    for (std::size_t run : ran_here) EXPECT_TRUE(told.first_cycle_told.count(run)) << "run " << run;

    if (c.result == StudyOutcome::Result::done) {
      ASSERT_TRUE(outcome.collection);
      EXPECT_TRUE(outcome.collection->complete());
      EXPECT_EQ(outcome.collection->verified, 3u);
      EXPECT_EQ(told.most_running.checked, 3u);
      EXPECT_EQ(told.most_running.done, 3u);
      EXPECT_EQ(told.most_running.total, 3u);
    } else {
      EXPECT_EQ(outcome.stop, c.stop_at_first_cycle);
      EXPECT_FALSE(outcome.collection);
    }
  }
}

// Stopped with no checkpoint interval, the run under way writes one after
// the cycle it was at, and the study started again goes on from it to the
// same tables as a study never stopped. On one job, runs 1 and 2 then start
// in the simulation in which run 0 went on: agents that live short lives
// leave freed slots above the live ones in run 0's checkpoint, which run 1's
// first population fills.
TEST(StudyRunner, AStoppedStudyGoesOnFromTheCheckpointsOfItsRunsToTheSameTables) {
  const std::string short_lives = "save_details=1\nrepro_age=3\nrepro_std=1\nage=6\nage_std=2\n";
  TempFolder whole_dir, stopped_dir;
  StudyRunSetup whole = small_study(whole_dir, 1);
  // Run 0's first cycle frees its two highest slots, which its last cycles do not take again.
  whole.study.first_seed = 58;
  whole_dir.write("kivraopt.ini", kivra::testing::small_run_settings(5, short_lives));
  ASSERT_EQ(run_quietly(whole).result, StudyOutcome::Result::done);

  StudyRunSetup setup = small_study(stopped_dir, 1);
  setup.study.first_seed = 58;
  stopped_dir.write("kivraopt.ini", kivra::testing::small_run_settings(5, short_lives));
  Recorder first;
  StopRequest stop;
  first.on_cycle = [&](const CycleReached&) { stop.request(StopKind::stop_with_checkpoint, "the test"); };
  ASSERT_EQ(run_study(setup, first, stop).result, StudyOutcome::Result::stopped);
  ASSERT_EQ(first.checkpoint_cycle.count(0), 1u);
  const int32_t at = first.checkpoint_cycle[0];
  EXPECT_EQ(at, first.first_cycle_told[0]);
  const fs::path run_0 = setup.out / run_folder_name(0);
  EXPECT_TRUE(fs::exists(run_0 / kCheckpointFileName));
  EXPECT_FALSE(fs::exists(run_0 / kRunDoneFile));
  {
    const std::unique_ptr<Simulation> saved = make_simulation();
    saved->output.dir = run_0.string();
    ASSERT_TRUE(load_checkpoint(*saved, (run_0 / kCheckpointFileName).string()).loaded());
    bool freed_above = false;
    for (int s = saved->live_slot_ceiling + 1; s <= kLastSlot; ++s)
      freed_above = freed_above || std::memcmp(&saved->agents[s], &cleared_agent(), sizeof(TAgent)) != 0;
    ASSERT_TRUE(freed_above) << "the checkpoint should hold freed slots above the live ones";
  }

  Recorder second;
  const StudyOutcome outcome = run_study(setup, second, StopRequest{});
  ASSERT_EQ(outcome.result, StudyOutcome::Result::done);
  ASSERT_EQ(second.run_notes[0].size(), 1u);
  EXPECT_EQ(second.run_notes[0][0].kind, Kind::resumed_from_checkpoint);
  EXPECT_EQ(second.run_notes[0][0].cycle, at);
  EXPECT_EQ(testing::read_file(setup.out / "kivramr.dat"), testing::read_file(whole.out / "kivramr.dat"));
  for (std::size_t run = 0; run < 3; ++run)
    for (const char* table : {"kivradet.dat", "kivramr.dat"}) {
      const fs::path name = fs::path(run_folder_name(run)) / table;
      EXPECT_TRUE(testing::read_file(setup.out / name) == testing::read_file(whole.out / name)) << name;
    }
}

// A refusal changes nothing and says what, as values.
TEST(StudyRunner, AnotherStudyInTheFolderIsRefusedBeforeAnythingIsWritten) {
  TempFolder dir;
  StudyRunSetup setup = small_study(dir, 2);
  ASSERT_EQ(run_quietly(setup).result, StudyOutcome::Result::done);
  setup.study.first_seed = 8;
  Recorder told;
  const StudyOutcome outcome = run_study(setup, told, StopRequest{});
  ASSERT_EQ(outcome.result, StudyOutcome::Result::refused);
  EXPECT_EQ(outcome.refusal->kind, StudyRefusal::Kind::another_plan);
  EXPECT_EQ(outcome.refusal->folder, setup.out);
  EXPECT_NE(outcome.refusal->why.find("first seed"), std::string::npos) << outcome.refusal->why;
  EXPECT_TRUE(told.started.empty());
}

}  // namespace
}  // namespace kivra::study
