// Faults met from the study window: a disk that fills during a study, a run
// folder damaged while the window shows the study, and a folder that a
// program of another results version planned. Each is named, nothing damaged
// counts as done, and Resume ends in the folder kivra-batch makes.

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <csignal>
#include <sstream>

#include "app/batch/batch_main.h"
#include "app/sweep_fixture.h"
#include "desktop_fixture.h"
#include "fault_injection.h"
#include "study/run_folder.h"
#include "study/run_numbering.h"
#include "study/study_folder.h"
#include "study/study_plan.h"
#include "ui/study_dialog.h"
#include "ui/study_menu.h"
#include "ui/study_runs_model.h"
#include "ui/study_window.h"

namespace kivra::ui::testing {
namespace {

namespace fs = std::filesystem;
using kivra::testing::read_file;
using kivra::testing::study_folder_differences;
using kivra::testing::tree_of;
using kivra::testing::write_file;
using State = StudyRunsModel::State;

constexpr const char* kStudy =
    "[study]\nname = Faults\nreplicates = 2\nfirst_seed = 5\ncycles = 150\n"
    "[sweep]\nca.metanorms = 0,1\n"
    "[settings]\ngeneral.w_width = 14\ngeneral.w_height = 14\ngeneral.ini_n_agents = 80\n"
    "general.save_details = 1\nca.norms = 1\n";

class StudyWindowFaultsTest : public DesktopTest {
 protected:
  void SetUp() override {
    write_settings("");
    write_file(study_file_, kStudy);
    env_.default_settings = dir_ / "absent.ini";
    std::ostringstream said, err;
    ASSERT_EQ(batch::batch_main({"--study", study_file_.string(), "--out", reference_.string()}, said, err, env_), 0)
        << err.str();
    start();
  }
  StudyMenu& menu() { return *main_window().study_menu(); }
  void open_folder(const fs::path& folder) {
    services_.folder_answer = QString::fromStdString(folder.string());
    main_window().findChild<QAction*>("OpenStudyFolderMenu")->trigger();
    // Until its runs are checked; a folder refused opens no window.
    if (StudyWindow* study = menu().study_window()) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !study->checking(); }, 60000));
    }
  }
  // Resume, to the study's end and its report.
  void resume_to_the_end(StudyWindow& study) {
    ASSERT_TRUE(study.resume_button()->isEnabled());
    QTest::mouseClick(study.resume_button(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return study.open_report_button()->isEnabled(); }, 120000))
        << study.progress_label()->text().toStdString() << " | " << study.message_label()->text().toStdString();
    EXPECT_EQ(study.runs_done(), 4u);
  }
  static std::string message(const StudyWindow& study) { return study.message_label()->text().toStdString(); }

  batch::BatchEnvironment env_;
  fs::path study_file_ = dir_ / "faults.kivrastudy";
  fs::path reference_ = dir_ / "from_batch";
  fs::path folder_ = dir_ / "study";
};

TEST_F(StudyWindowFaultsTest, ADiskThatFillsStopsTheStudyNamingTheRunAndResumeCompletesIt) {
  // The disk fills while the first run writes its detailed table: a file may
  // grow to half of the largest a run writes, and no further. The study's own
  // files stay below that (its database is made once every run is done).
  uintmax_t largest = 0;
  for (const auto& e : fs::recursive_directory_iterator(reference_ / study::run_folder_name(0)))
    if (e.is_regular_file()) largest = std::max(largest, e.file_size());
  const uintmax_t room = largest / 2;
  for (const auto& e : fs::directory_iterator(reference_))
    if (e.is_regular_file() && !kivra::testing::is_study_database(e.path()))
      ASSERT_LT(e.file_size(), room) << e.path();

  services_.open_answer = QString::fromStdString(study_file_.string());
  main_window().findChild<QAction*>("OpenStudyMenu")->trigger();
  StudyDialog& dialog = *menu().dialog();
  dialog.findChild<QSpinBox*>("StudyCoresBox")->setValue(1);
  dialog.findChild<QLineEdit*>("StudyFolderEdit")->setText(QString::fromStdString(folder_.string()));
  ASSERT_EQ(kivra::testing::limit_file_size(room), "");
  dialog.run_click();
  StudyWindow* study = menu().study_window();
  ASSERT_TRUE(study);
  const bool ended = QTest::qWaitFor([&] { return !study->under_way(); }, 120000);
  kivra::testing::lift_file_size_limit();  // room made on the disk
  std::signal(SIGXFSZ, SIG_DFL);
  ASSERT_TRUE(ended);

  // The run is named with its folder and the reason; the study stopped there.
  const std::string run_0 = (folder_ / study::run_folder_name(0)).string();
  EXPECT_NE(message(*study).find("The study stopped. Run 0 (" + run_0 + ") failed: "), std::string::npos)
      << message(*study);
  EXPECT_NE(message(*study).find("File too large"), std::string::npos) << message(*study);
  EXPECT_EQ(study->runs()->state(0), State::failed);
  for (std::size_t run = 1; run < 4; ++run) EXPECT_EQ(study->runs()->state(run), State::waiting) << run;
  EXPECT_EQ(study->runs_done(), 0u);
  for (std::size_t run = 0; run < 4; ++run)
    EXPECT_FALSE(fs::exists(folder_ / study::run_folder_name(run) / study::kRunDoneFile)) << run;

  resume_to_the_end(*study);
  EXPECT_EQ(study_folder_differences(folder_, reference_), "");
}

TEST_F(StudyWindowFaultsTest, ARunDamagedWhileTheWindowShowsTheFolderIsShownDamagedAndResumeRedoesIt) {
  std::ostringstream said, err;
  ASSERT_EQ(batch::batch_main({"--study", study_file_.string(), "--out", folder_.string()}, said, err, env_), 0);
  open_folder(folder_);
  ASSERT_TRUE(menu().study_window());
  EXPECT_EQ(menu().study_window()->runs_done(), 4u);

  // A table cut short in one run; another's record of being done deleted.
  const fs::path table = folder_ / study::run_folder_name(1) / "kivradet.dat";
  fs::resize_file(table, fs::file_size(table) / 2);
  fs::remove(folder_ / study::run_folder_name(2) / study::kRunDoneFile);
  open_folder(folder_);  // the same folder again: where it stands now
  StudyWindow* study = menu().study_window();
  ASSERT_TRUE(study);
  EXPECT_EQ(study->runs_done(), 2u);
  EXPECT_EQ(study->runs()->state(1), State::damaged);
  EXPECT_EQ(study->runs()->status_text(1), "damaged (run again by Resume)");
  EXPECT_EQ(study->runs()->state(2), State::waiting);
  EXPECT_NE(message(*study).find("2 of 4 runs are done in this folder, 1 damaged. Resume goes on with the others. "
                                 "Damaged: "),
            std::string::npos)
      << message(*study);
  EXPECT_NE(message(*study).find("kivradet.dat"), std::string::npos) << message(*study);

  resume_to_the_end(*study);
  EXPECT_EQ(study_folder_differences(folder_, reference_), "");
}

TEST_F(StudyWindowFaultsTest, AFolderOfANewerRecordIsRefusedWithAMessageAndNothingChanges) {
  const std::string plan = read_file(reference_ / study::kPlanFile);
  ASSERT_NE(plan.find("results version: 1\n"), std::string::npos);
  struct Case {
    const char* what;
    std::string plan;
    const char* said;
  } const cases[] = {
      {"runs that come out otherwise", std::string(plan).replace(plan.find("results version: 1"), 18,
                                                                 "results version: 2"),
       "another results version"},
      {"a line this program does not know", plan + "replicates until: C_in_CA=0.05\n", "its plan cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(reference_ / study::kPlanFile, c.plan);
    const auto before = tree_of(reference_);
    services_.messages.clear();
    open_folder(reference_);
    EXPECT_EQ(menu().study_window(), nullptr);
    ASSERT_EQ(services_.messages.size(), 1);
    EXPECT_TRUE(services_.messages[0].contains(QString::fromStdString(reference_.string())))
        << services_.messages[0].toStdString();
    EXPECT_TRUE(services_.messages[0].contains(c.said)) << services_.messages[0].toStdString();
    EXPECT_TRUE(tree_of(reference_) == before);
  }
}

}  // namespace
}  // namespace kivra::ui::testing
