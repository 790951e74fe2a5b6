// The program closed while a study runs: the study stops as Stop stops it
// (the runs under way write their checkpoints, none is marked done that is
// not), the next Open Study Folder… on that folder shows where it stands, and
// Resume finishes it into the folder kivra-batch makes of the same study.

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <sstream>

#include "app/batch/batch_main.h"
#include "app/sweep_fixture.h"
#include "desktop_fixture.h"
#include "engine/checkpoint.h"
#include "study/run_folder.h"
#include "study/run_numbering.h"
#include "study/study_estimate.h"
#include "ui/size_text.h"
#include "ui/study_dialog.h"
#include "ui/study_menu.h"
#include "ui/study_runs_model.h"
#include "ui/study_window.h"

namespace kivra::ui::testing {
namespace {

namespace fs = std::filesystem;
using kivra::testing::study_folder_differences;
using kivra::testing::tree_of;
using kivra::testing::write_file;
using State = StudyRunsModel::State;

// Runs that last some seconds each, so that the program closes while two are
// under way; the sanitizers make a cycle about ten times slower.
#if defined(__SANITIZE_ADDRESS__)
#define KIVRA_CLOSING_CYCLES "400"
#else
#define KIVRA_CLOSING_CYCLES "3000"
#endif
constexpr const char* kStudy =
    "[study]\nname = Closed midway\nreplicates = 2\nfirst_seed = 21\ncycles = " KIVRA_CLOSING_CYCLES "\n"
    "[sweep]\nca.metanorms = 0,1\n"
    "[settings]\ngeneral.w_width = 30\ngeneral.w_height = 30\ngeneral.ini_n_agents = 300\n"
    "general.save_details = 1\nca.norms = 1\n";

class ClosingDuringStudyTest : public DesktopTest {
 protected:
  void SetUp() override {
    write_settings("");
    write_file(study_file_, kStudy);
    start();
  }
  StudyMenu& menu() { return *main_window().study_menu(); }
  void trigger(const char* action) { main_window().findChild<QAction*>(action)->trigger(); }

  // The study file opened in the dialog and run on two threads into `folder_`.
  void run_study_from_dialog() {
    services_.open_answer = QString::fromStdString(study_file_.string());
    trigger("OpenStudyMenu");
    StudyDialog& dialog = *menu().dialog();
    dialog.findChild<QSpinBox*>("StudyCoresBox")->setValue(2);
    dialog.findChild<QLineEdit*>("StudyFolderEdit")->setText(QString::fromStdString(folder_.string()));
    dialog.run_click();
  }

  fs::path study_file_ = dir_ / "closed.kivrastudy";
  fs::path folder_ = dir_ / "from_windows";
};

TEST_F(ClosingDuringStudyTest, ClosingStopsTheStudyAsStopDoesAndResumeFinishesItAsKivraBatchWould) {
  run_study_from_dialog();
  ASSERT_TRUE(menu().study_window());
  StudyWindow* study = menu().study_window();
  ASSERT_TRUE(study->under_way());
  // Both threads' runs have gone some cycles in.
  const auto going = [&](std::size_t run) {
    return study->runs()->state(run) == State::running && !study->runs()->status_text(run).endsWith(" 0");
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return going(0) && going(1); }, 60000))
      << study->runs()->status_text(0).toStdString() << " | " << study->runs()->status_text(1).toStdString();

  QSignalSpy ends(&main_window(), &MainWindow::program_ends);
  main_window().close();
  EXPECT_EQ(ends.count(), 1);
  EXPECT_FALSE(study->under_way());
  // The runs that were under way wrote their checkpoints; none is marked done.
  for (const std::size_t run : {0u, 1u}) {
    const fs::path dir = folder_ / study::run_folder_name(run);
    EXPECT_TRUE(fs::exists(dir / kCheckpointFileName)) << dir;
    EXPECT_FALSE(fs::exists(dir / study::kRunDoneFile)) << dir;
  }
  for (const std::size_t run : {2u, 3u})
    EXPECT_FALSE(fs::exists(folder_ / study::run_folder_name(run) / study::kRunDoneFile)) << run;

  // The program again; its Open Study Folder… shows where the study stands.
  desktop_.reset();
  start();
  services_.folder_answer = QString::fromStdString(folder_.string());
  trigger("OpenStudyFolderMenu");
  ASSERT_TRUE(menu().study_window());
  study = menu().study_window();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !study->checking(); }, 60000));  // its runs checked
  EXPECT_FALSE(study->under_way());
  EXPECT_EQ(study->total_runs(), 4u);
  EXPECT_EQ(study->runs_done(), 0u);
  EXPECT_EQ(study->runs()->count(State::stopped), 2u);
  EXPECT_TRUE(study->runs()->status_text(0).startsWith("stopped")) << study->runs()->status_text(0).toStdString();
  EXPECT_EQ(study->runs()->status_text(2), "waiting");
  EXPECT_EQ(study->message_label()->text(),
            "0 of 4 runs are done in this folder, 2 stopped with a checkpoint. Resume goes on with the others.");
  EXPECT_EQ(study->disk_label()->text(), "Disk: known once a run is done");
  ASSERT_TRUE(study->resume_button()->isEnabled());

  QTest::mouseClick(study->resume_button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return study->runs_done() == 4 && !study->under_way(); }, 300000))
      << study->progress_label()->text().toStdString() << " | " << study->message_label()->text().toStdString();
  EXPECT_TRUE(study->message_label()->text().startsWith("The study is done"))
      << study->message_label()->text().toStdString();
  // Its report, written by a process of its own, is in the folder too.
  ASSERT_TRUE(QTest::qWaitFor([&] { return study->open_report_button()->isEnabled(); }, 120000))
      << study->message_label()->text().toStdString();
  // The disk the study takes, from its runs as they were done.
  uint64_t run_bytes = 0;
  for (std::size_t run = 0; run < 4; ++run) run_bytes += study::bytes_under(folder_ / study::run_folder_name(run));
  EXPECT_EQ(study->disk_label()->text(), "Disk: about " + megabytes_text(run_bytes) + " (from the 4 runs done)");

  // kivra-batch makes the same folder of the same study file.
  std::ostringstream said, err;
  batch::BatchEnvironment env;
  env.default_settings = dir_ / "absent.ini";
  ASSERT_EQ(batch::batch_main({"--study", study_file_.string(), "--out", (dir_ / "from_batch").string(), "--jobs", "1"},
                              said, err, env),
            0)
      << err.str();
  EXPECT_GT(tree_of(dir_ / "from_batch").size(), 10u);
  EXPECT_EQ(study_folder_differences(folder_, dir_ / "from_batch"), "");
}

}  // namespace
}  // namespace kivra::ui::testing
