// A run's folder as the runner marks it done and checks it again.

#include "study/run_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/run_summary.h"
#include "study/study_folder.h"
#include "study/study_runner.h"
#include "small_run.h"
#include "temp_folder.h"

namespace kivra::study {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// A study of two runs of a small world, run to its end; its run 1 as the
// plan gives it.
struct DoneStudy {
  TempFolder dir;
  fs::path out = dir / "study";
  fs::path run = out / run_folder_name(1);
  PlannedRuns planned;
  ExpectedRun expected;

  DoneStudy() {
    dir.write("kivraopt.ini", kivra::testing::small_run_settings(10));
    StudyRunSetup setup;
    setup.study.replicates = 2;
    setup.study.first_seed = 7;
    setup.settings = {dir / "kivraopt.ini", "kivraopt.ini", true};
    setup.out = out;
    StudyObserver quiet;
    EXPECT_EQ(run_study(setup, quiet, StopRequest{}).result, StudyOutcome::Result::done);
    std::string text, why;
    EXPECT_EQ(read_recorded_plan(out, text), "");
    const std::optional<StudyPlan> plan = parse_plan(text, why);
    EXPECT_TRUE(plan) << why;
    EXPECT_EQ(planned.load(*plan), "");
    expected = planned.run(1);
  }
};

// run.done takes the summary's size and CRC-32 from the text the run says it
// wrote, without reading the file back: a file changed after the run wrote
// it is then found by the next check, as any damage is.
TEST(RunFolder, RunDoneSumsTheSummaryTheRunWroteAndTheNextCheckFindsAChangedFile) {
  DoneStudy study;
  const std::string written = testing::read_file(study.run / kRunSummaryName);
  std::string changed = written;
  changed[changed.size() - 2] = changed[changed.size() - 2] == '0' ? '1' : '0';  // the last field's last digit
  testing::write_file(study.run / kRunSummaryName, changed);
  fs::remove(study.run / kRunDoneFile);
  DurableBatches durable(study.out, {});

  ASSERT_EQ(mark_run_done(study.run, study.expected, image_name_of(Study()), durable, written), "");
  const RunCheck check = verify_run(study.run, study.expected);
  EXPECT_EQ(check.state, RunCheck::damaged);
  EXPECT_NE(check.problem.find("CRC-32"), std::string::npos) << check.problem;

  // Told nothing, it reads the file as it is.
  fs::remove(study.run / kRunDoneFile);
  ASSERT_EQ(mark_run_done(study.run, study.expected, image_name_of(Study()), durable), "");
  const RunCheck again = verify_run(study.run, study.expected);
  EXPECT_EQ(again.state, RunCheck::done) << again.problem;
}

// A folder this process made and then locked is not complete unless another
// process did the whole run in between: then its run.done is verified.
TEST(RunFolder, ANewFolderIsNotCompleteUnlessItsRunWasDoneMeanwhile) {
  DoneStudy study;
  EXPECT_EQ(verify_new_run(study.run, study.expected).state, RunCheck::done);
  testing::write_file(study.run / kRunDoneFile, "kivra-batch run done\n");
  EXPECT_EQ(verify_new_run(study.run, study.expected).state, RunCheck::damaged);
  fs::remove(study.run / kRunDoneFile);
  EXPECT_EQ(verify_new_run(study.run, study.expected).state, RunCheck::not_complete);
}

}  // namespace
}  // namespace kivra::study
