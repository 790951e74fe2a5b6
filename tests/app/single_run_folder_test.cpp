// The folder of a single run holds the tables of one run, whoever else runs
// or resumes there: runs and resumes of one folder take turns, a checkpoint
// goes on only with the run it was saved from, and the folders of a sweep
// are no place for a single run.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <set>

#include "app/batch/folder_files.h"
#include "engine/checkpoint.h"
#include "sweep_fixture.h"

namespace kivra::testing {
namespace {

// The data lines of a summary, without its header.
long summary_lines(const fs::path& file) { return std::max(0L, count_lines(read_file(file)) - 1); }

class SingleRunFolder : public SweepTest {
 protected:
  // A run of `cycles` cycles into `out` with its checkpoint every 10 cycles,
  // stopped by SIGTERM once it has played `stop_after` cycles.
  void stopped_run(const Args& args, const fs::path& out, int cycles, int stop_after) {
    PipedProgram run(with({"--settings", settings_.string(), "--cycles", std::to_string(cycles), "--out",
                           out.string(), "--checkpoint-every", "10", "--cycle-lines"},
                          args),
                     dir_ / "err-stopped");
    ASSERT_GT(run.read_until_cycle(stop_after), 0) << read_file(dir_ / "err-stopped");
    run.signal(SIGTERM);
    ASSERT_EQ(run.finish(), 128 + SIGTERM) << read_file(dir_ / "err-stopped");
    ASSERT_TRUE(fs::exists(out / kCheckpointFileName));
  }
};

TEST_F(SingleRunFolder, ACheckpointIsResumedOnlyInTheFolderOfItsOwnRun) {
  // Two runs of another seed and other settings, stopped part-way; a copy of
  // the one's checkpoint (and of what else records it) goes into the other's
  // folder. Past cycle 1000 the detailed tables hold rows; the one-cycle
  // tables are written at cycle 12.
  struct Case {
    const char* name;
    int cycles, stop_after;
    std::vector<std::string> copied;  // from the stranger's folder into the run's
    std::string says;
  } cases[] = {
      {"the checkpoint alone", 300, 20, {kCheckpointFileName}, "seed"},
      {"the checkpoint and its run's record", 300, 20, {kCheckpointFileName, "run.record"}, "kivracyc.dat"},
      {"past the first rows", 1300, 1010, {kCheckpointFileName, "run.record", "kivracyc.dat"}, "kivradet.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path mine = path(std::string("mine-") + c.name), stranger = path(std::string("stranger-") + c.name);
    stopped_run({"--seed", "7"}, mine, c.cycles, c.stop_after);
    stopped_run({"--seed", "8", "--set", "pd.DC=9"}, stranger, c.cycles, c.stop_after);
    for (const std::string& name : c.copied)
      fs::copy_file(stranger / name, mine / name, fs::copy_options::overwrite_existing);
    const auto before = tree_of(mine);
    const Outcome resumed = batch_as_given({"--resume", mine.string()});
    EXPECT_EQ(resumed.code, 2) << resumed.err;
    EXPECT_NE(resumed.err.find("does not belong to the run of " + mine.string()), std::string::npos) << resumed.err;
    EXPECT_NE(resumed.err.find(c.says), std::string::npos) << resumed.err;
    EXPECT_NE(resumed.err.find("nothing was changed"), std::string::npos) << resumed.err;
    EXPECT_TRUE(tree_of(mine) == before) << "the folder is as it was";
  }
}

TEST_F(SingleRunFolder, ResumesOfOneFolderTakeTurnsAndTheLaterOneFindsTheRunFinished) {
  ASSERT_EQ(batch({"--seed", "7", "--cycles", "300", "--set", "general.save_summary=1", "--out",
                   path("whole").string()})
                .code,
            0);
  const fs::path parts = path("parts");
  stopped_run({"--seed", "7", "--set", "general.save_summary=1"}, parts, 300, 20);

  // Both wait while the folder is held, then one goes on with the run and the
  // other finds it finished.
  batch::FileLock held;
  std::string why;
  ASSERT_EQ(held.take(parts / "run.lock", false, why), batch::FileLock::Result::taken) << why;
  auto first = start_as_given({"--resume", parts.string()});
  auto second = start_as_given({"--resume", parts.string()});
  for (auto* p : {first.get(), second.get()})
    EXPECT_TRUE(eventually([&] { return p->err_so_far().find("waiting for it") != std::string::npos; }, 10))
        << p->err_so_far();
  held.release();
  const Outcome a = first->finish(), b = second->finish();
  EXPECT_EQ(a.code, 0) << a.err;
  EXPECT_EQ(b.code, 0) << b.err;
  EXPECT_EQ((a.err + b.err).find("has ended; there is nothing to resume") != std::string::npos, true)
      << a.err << b.err;
  EXPECT_EQ(summary_lines(parts / "kivramr.dat"), 1);
  EXPECT_EQ(read_file(parts / "kivramr.dat"), read_file(path("whole/kivramr.dat")));
  EXPECT_EQ(read_file(parts / "kivradet.dat"), read_file(path("whole/kivradet.dat")));

  // Once more, afterwards: finished, nothing changes.
  const auto after = tree_of(parts);
  const Outcome again = batch_as_given({"--resume", parts.string()});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.err.find("has ended; there is nothing to resume"), std::string::npos) << again.err;
  EXPECT_TRUE(tree_of(parts) == after);
}

TEST_F(SingleRunFolder, RunsSharingAFolderTakeTurnsAndLeaveTheTablesOfOneOfThem) {
  const Args run = {"--cycles", "400", "--set", "general.save_summary=1", "--set", "general.cycletosave=300"};
  std::map<std::string, std::string> detailed_of_seed, one_cycle_of_seed;
  for (int seed = 1; seed <= 12; ++seed) {
    const fs::path alone = path("alone" + std::to_string(seed));
    ASSERT_EQ(batch(with(run, {"--seed", std::to_string(seed), "--out", alone.string()})).code, 0);
    detailed_of_seed[read_file(alone / "kivradet.dat")] = std::to_string(seed);
    one_cycle_of_seed[read_file(alone / "kivracyc.dat")] = std::to_string(seed);
  }
  const fs::path shared = path("shared");
  std::vector<std::unique_ptr<Program>> runs;
  for (int seed = 1; seed <= 12; ++seed)
    runs.push_back(start(with(run, {"--seed", std::to_string(seed), "--out", shared.string()})));
  for (auto& r : runs) {
    const Outcome o = r->finish();
    EXPECT_EQ(o.code, 0) << o.err;
  }
  EXPECT_EQ(summary_lines(shared / "kivramr.dat"), 12);
  const auto detailed = detailed_of_seed.find(read_file(shared / "kivradet.dat"));
  ASSERT_NE(detailed, detailed_of_seed.end()) << "kivradet.dat is the table of none of the runs";
  const auto one_cycle = one_cycle_of_seed.find(read_file(shared / "kivracyc.dat"));
  ASSERT_NE(one_cycle, one_cycle_of_seed.end()) << "kivracyc.dat is the table of none of the runs";
  EXPECT_EQ(detailed->second, one_cycle->second) << "both tables are of one run";
}

TEST_F(SingleRunFolder, ASweepsFolderAndItsRunFoldersAreNoPlaceForASingleRun) {
  const fs::path study = path("study");
  ASSERT_EQ(batch({"--sweep", "pd.DC=5,6", "--seed", "40", "--out", study.string()}).code, 0);
  const auto before = tree_of(study);
  for (const fs::path& out : {study, study / "run_0001"}) {
    SCOPED_TRACE(out.string());
    const Outcome single = batch({"--seed", "3", "--set", "general.save_summary=1", "--out", out.string()});
    EXPECT_EQ(single.code, 2) << single.err;
    EXPECT_NE(single.err.find("is the folder of a sweep"), std::string::npos) << single.err;
    EXPECT_TRUE(tree_of(study) == before);
  }
  EXPECT_EQ(batch({"--sweep", "pd.DC=5,6", "--seed", "40", "--out", study.string()}).code, 0);
}

TEST_F(SingleRunFolder, AFolderMadeByVersionOneGoesOnFromItsCheckpointAndSaysWhatItCannotCheck) {
  const fs::path made = fs::path(__FILE__).parent_path() / "made_by_version_1.0";
  const fs::path run = path("run");
  fs::copy(made / "single", run);
  settings_ = path("settings.ini");
  fs::copy_file(made / "settings.ini", settings_);
  const Outcome resumed = batch_as_given({"--resume", run.string()});
  ASSERT_EQ(resumed.code, 0) << resumed.err;
  EXPECT_NE(resumed.err.find("was written by kivra-batch 1.0, which did not record its run"), std::string::npos)
      << resumed.err;
  ASSERT_EQ(batch({"--seed", "7", "--cycles", "120", "--out", path("today").string()}).code, 0);
  for (const char* table : {"kivradet.dat", "kivramr.dat"})
    EXPECT_EQ(read_file(run / table), read_file(path("today") / table)) << table;
}

TEST_F(SingleRunFolder, ACheckpointThatIsNoFileIsRefusedAtOnce) {
  const fs::path run = path("run");
  stopped_run({"--seed", "7"}, run, 300, 20);
  fs::remove(run / kCheckpointFileName);
  ASSERT_EQ(::mkfifo((run / kCheckpointFileName).c_str(), 0600), 0);
  const std::optional<Outcome> resumed = start_as_given({"--resume", run.string()})->finish_within(10);
  ASSERT_TRUE(resumed) << "--resume waits on a FIFO";
  EXPECT_EQ(resumed->code, 2);
  EXPECT_NE(resumed->err.find("is not a regular file"), std::string::npos) << resumed->err;
}

}  // namespace
}  // namespace kivra::testing
