// Open Study Folder… on a folder of some hundreds of runs: the study window
// shows at once, checking the runs while the windows go on, and the table
// fills in at the check's end with each run as it stands. Closing the window
// or the program during the check stops it, writing nothing; opening another
// folder during it shows that folder.

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <iostream>
#include <sstream>

#include "app/batch/batch_main.h"
#include "app/sweep_fixture.h"
#include "desktop_fixture.h"
#include "study/run_folder.h"
#include "study/run_numbering.h"
#include "ui/study_menu.h"
#include "ui/study_runs_model.h"
#include "ui/study_window.h"

namespace kivra::ui::testing {
namespace {

namespace fs = std::filesystem;
using kivra::testing::tree_of;
using kivra::testing::write_file;
using State = StudyRunsModel::State;

constexpr std::size_t kRuns = 300;
constexpr const char* kStudy =
    "[study]\nname = Many short runs\nreplicates = 300\nfirst_seed = 40\ncycles = 5\n"
    "[settings]\ngeneral.w_width = 10\ngeneral.w_height = 10\ngeneral.ini_n_agents = 20\n"
    "general.save_details = 1\n";

class StudyFolderCheckTest : public DesktopTest {
 protected:
  // The folder kivra-batch makes of the study, made once for all the tests;
  // each test opens copies of it.
  static void SetUpTestSuite() {
    made_ = std::make_unique<TempFolder>("kivra-folder-check");
    write_file(made_->path() / "many.kivrastudy", kStudy);
    batch::BatchEnvironment env;
    env.default_settings = made_->path() / "absent.ini";
    std::ostringstream said, err;
    made_ok_ = batch::batch_main({"--study", (made_->path() / "many.kivrastudy").string(), "--out",
                                  reference().string(), "--jobs", "2"},
                                 said, err, env) == 0;
    if (!made_ok_) std::cerr << err.str();
  }
  static void TearDownTestSuite() { made_.reset(); }
  static fs::path reference() { return made_->path() / "many"; }

  void SetUp() override {
    ASSERT_TRUE(made_ok_);
    write_settings("");
    start();
  }
  fs::path copy_of_reference(const char* name) {
    const fs::path copy = dir_ / name;
    fs::copy(reference(), copy, fs::copy_options::recursive);
    return copy;
  }
  StudyWindow* open_folder(const fs::path& folder) {
    services_.folder_answer = QString::fromStdString(folder.string());
    main_window().findChild<QAction*>("OpenStudyFolderMenu")->trigger();
    return main_window().study_menu()->study_window();
  }
  static std::string message(const StudyWindow& study) { return study.message_label()->text().toStdString(); }

  static std::unique_ptr<TempFolder> made_;
  static bool made_ok_;
};

std::unique_ptr<TempFolder> StudyFolderCheckTest::made_;
bool StudyFolderCheckTest::made_ok_ = false;

TEST_F(StudyFolderCheckTest, TheWindowShowsAtOnceCheckingWhileTheWindowsGoOnThenEachRunAsItStands) {
  const fs::path folder = copy_of_reference("study");
  // A table cut short in run 7; run 8's record of being done deleted.
  const fs::path table = folder / study::run_folder_name(7) / "kivradet.dat";
  fs::resize_file(table, fs::file_size(table) / 2);
  fs::remove(folder / study::run_folder_name(8) / study::kRunDoneFile);

  StudyWindow* study = open_folder(folder);
  ASSERT_TRUE(study);
  EXPECT_TRUE(study->isVisible());
  ASSERT_TRUE(study->checking());
  EXPECT_EQ(study->progress_label()->text(), "Checking runs: 0 / 300");
  EXPECT_TRUE(study->message_label()->text().startsWith("Checking the runs in this folder")) << message(*study);
  EXPECT_EQ(study->runs()->status_text(0), "not checked yet");
  // What acts on the runs waits until they are known.
  EXPECT_FALSE(study->resume_button()->isEnabled());
  EXPECT_FALSE(study->report_button()->isEnabled());
  EXPECT_FALSE(study->findChild<QPushButton*>("StudyOpenRunButton")->isEnabled());

  // A timer of the windows' thread counts the turns of the event loop during
  // the check, and the progress it reads between none and all the runs.
  QSignalSpy checked(study, &StudyWindow::folder_checked);
  int turns = 0;
  bool progress_between = false;
  QTimer turn;
  turn.setInterval(0);
  QObject::connect(&turn, &QTimer::timeout, [&] {
    if (!study->checking()) return;
    ++turns;
    const QString p = study->progress_label()->text();
    progress_between |= p.startsWith("Checking runs: ") && p != "Checking runs: 0 / 300" &&
                        p != "Checking runs: 300 / 300";
  });
  turn.start();
  ASSERT_TRUE(checked.wait(120000));
  turn.stop();
  EXPECT_EQ(checked.at(0).at(0).toBool(), true);
  EXPECT_GT(turns, 10);
  EXPECT_TRUE(progress_between);

  EXPECT_FALSE(study->checking());
  EXPECT_EQ(study->runs_done(), kRuns - 2);
  EXPECT_EQ(study->runs()->count(State::done), kRuns - 2);
  EXPECT_EQ(study->runs()->state(7), State::damaged);
  EXPECT_EQ(study->runs()->state(8), State::waiting);
  EXPECT_EQ(study->runs()->count(State::unchecked), 0u);
  EXPECT_NE(message(*study).find("298 of 300 runs are done in this folder, 1 damaged. Resume goes on with the "
                                 "others. Damaged: " + table.string()),
            std::string::npos)
      << message(*study);
  EXPECT_TRUE(study->progress_label()->text().startsWith("Runs done: 298 / 300")) << study->progress_label()->text().toStdString();
  EXPECT_TRUE(study->resume_button()->isEnabled());
  EXPECT_TRUE(study->report_button()->isEnabled());
  EXPECT_TRUE(study->findChild<QPushButton*>("StudyOpenRunButton")->isEnabled());
}

TEST_F(StudyFolderCheckTest, ClosingTheWindowOrTheProgramDuringTheCheckStopsItAndWritesNothing) {
  for (const bool whole_program : {false, true}) {
    SCOPED_TRACE(whole_program ? "the program closed" : "the study window closed");
    const fs::path folder = copy_of_reference(whole_program ? "closed_with_program" : "closed_with_window");
    const auto before = tree_of(folder);
    QPointer<StudyWindow> study = open_folder(folder);
    ASSERT_TRUE(study);
    ASSERT_TRUE(study->checking());
    QSignalSpy checked(study.data(), &StudyWindow::folder_checked);
    if (whole_program) {
      main_window().close();
      // The program waited for the check to stop before it ended.
      ASSERT_TRUE(study);
      EXPECT_FALSE(study->checking());
    } else {
      study->close();
      ASSERT_TRUE(checked.wait(60000));
      EXPECT_EQ(checked.at(0).at(0).toBool(), false);
      EXPECT_FALSE(study->checking());
      EXPECT_TRUE(study->message_label()->text().startsWith("The check of the runs in this folder was stopped"))
          << message(*study);
      EXPECT_FALSE(study->resume_button()->isEnabled());
      EXPECT_LT(study->runs()->count(State::done), kRuns);
    }
    EXPECT_TRUE(tree_of(folder) == before);
  }
}

TEST_F(StudyFolderCheckTest, AnotherFolderOpenedDuringACheckIsTheOneShown) {
  const fs::path first = copy_of_reference("first");
  const fs::path second = copy_of_reference("second");
  fs::remove(second / study::run_folder_name(0) / study::kRunDoneFile);
  const auto first_before = tree_of(first);

  QPointer<StudyWindow> first_window = open_folder(first);
  ASSERT_TRUE(first_window && first_window->checking());
  StudyWindow* study = open_folder(second);
  ASSERT_TRUE(study);
  // The first folder's window went, its check stopped with it.
  EXPECT_FALSE(first_window);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !study->checking(); }, 120000));
  EXPECT_EQ(study->runs_done(), kRuns - 1);
  EXPECT_EQ(study->runs()->state(0), State::waiting);
  EXPECT_TRUE(study->message_label()->text().startsWith("299 of 300 runs are done in this folder.")) << message(*study);
  EXPECT_TRUE(tree_of(first) == first_before);
}

}  // namespace
}  // namespace kivra::ui::testing
