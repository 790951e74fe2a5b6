// The estimate of a study's time and disk: the trial's two lengths part what
// a run costs once from what each cycle adds, and the study's runs go in
// rounds of as many as it has cores.

#include "study/study_estimate.h"

#include <gtest/gtest.h>

#include "small_run.h"
#include "temp_folder.h"

namespace kivra::study {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

TEST(StudyEstimate, TheTrialIsScaledToTheRunsCyclesAndCores) {
  // 10 cycles: 3 s and 2000 bytes; 50 cycles: 7 s and 6000 bytes. So a run
  // costs 2 s and 1000 bytes once, and 0.1 s and 100 bytes a cycle.
  const StudyTrial trial{{10, 3.0, 2000}, {50, 7.0, 6000}, ""};
  struct Case {
    const char* what;
    StudyTrial trial;
    std::size_t runs;
    int32_t cycles;
    int cores;
    double seconds;
    uint64_t bytes;
  } const cases[] = {
      {"one run of the trial's longer length", trial, 1, 50, 1, 7.0, 6000},
      {"longer runs cost more per cycle only", trial, 1, 400, 1, 42.0, 41000},
      {"runs on one core add up", trial, 6, 400, 1, 252.0, 246000},
      {"three cores: two rounds of three", trial, 6, 400, 3, 84.0, 246000},
      {"a last round not full takes a round", trial, 7, 400, 3, 126.0, 287000},
      {"more cores than runs: one round", trial, 2, 400, 8, 42.0, 82000},
      {"one length only: all per cycle", StudyTrial{{20, 4.0, 800}, {20, 4.0, 800}, ""}, 2, 40, 1, 16.0, 3200},
      {"a longer trial faster by chance costs nothing per cycle", StudyTrial{{5, 2.0, 500}, {25, 1.5, 900}, ""}, 1,
       100, 1, 1.5, 2400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StudyEstimate e = estimate_study(c.trial, c.runs, c.cycles, c.cores);
    EXPECT_NEAR(e.seconds, c.seconds, 1e-9);
    EXPECT_EQ(e.bytes, c.bytes);
  }
}

// The trial runs the study's first point in a folder of its own, a few
// cycles then more, and leaves the study's folder as it was.
TEST(StudyEstimate, TheTrialTimesTheFirstPointOutsideTheStudysFolder) {
  TempFolder dir("kivra-trial");
  dir.write("kivraopt.ini", kivra::testing::small_run_settings(200, "save_details=1\n"));
  StudyRunSetup setup;
  setup.study.sweeps = {{"general", "ini_n_agents", {"16", "20", "24"}}};
  setup.study.replicates = 4;
  setup.study.first_seed = 7;
  setup.settings = {dir / "kivraopt.ini", "kivraopt.ini", true};
  setup.out = dir / "study";
  EXPECT_EQ(study_cycles(setup), 200);
  StopRequest never;
  const StudyTrial trial = trial_study(setup, never, 25);
  ASSERT_EQ(trial.failure, "");
  EXPECT_EQ(trial.shorter.cycles, 5);
  EXPECT_EQ(trial.longer.cycles, 25);
  EXPECT_GT(trial.shorter.seconds, 0);
  EXPECT_GT(trial.longer.bytes, trial.shorter.bytes);  // 20 more rows of the detailed table at least
  EXPECT_FALSE(fs::exists(setup.out));

  // A study shorter than the trial is timed at its own length.
  setup.study.cycles = 3;
  const StudyTrial short_study = trial_study(setup, never, 25);
  ASSERT_EQ(short_study.failure, "");
  EXPECT_EQ(short_study.longer.cycles, 3);

  // A study whose settings cannot be read is no trial, and says why.
  setup.settings = {dir / "absent.ini", "absent.ini", true};
  EXPECT_NE(trial_study(setup, never).failure.find("absent.ini"), std::string::npos);
}

}  // namespace
}  // namespace kivra::study
