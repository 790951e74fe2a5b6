// A study run from the windows as a user meets it under openbox: Run Study…
// in the dialog opens the study window above the main window with the
// keyboard, its progress rises, Stop makes the runs under way write their
// checkpoints and Resume finishes the study into a folder equal, file for
// file, to the one kivra-batch makes of the same study file, which Open Study
// Folder… then shows with its runs checked. Screenshots are
// left in the test's folder (study_window_*.png).

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "../desktop_fixture.h"
#include "app/sweep_fixture.h"
#include "ui/study_dialog.h"
#include "ui/study_menu.h"
#include "ui/study_runs_model.h"
#include "ui/study_window.h"
#include "x_display.h"

namespace kivra::ui::desktop_testing {
namespace {

using kivra::testing::Program;
using kivra::testing::study_folder_differences;
using kivra::testing::tree_of;
using State = StudyRunsModel::State;

void screenshot(const char* name) {
  QApplication::primaryScreen()->grabWindow(0).save(QString("study_window_") + name + ".png");
}

QPoint centre_of(const QWidget& w) { return w.mapToGlobal(w.rect().center()); }

// Runs long enough (some seconds each) for Stop to find them under way. The
// sanitizers make a cycle about ten times slower, so there a quarter of the
// cycles take as long.
#if defined(__SANITIZE_ADDRESS__)
#define KIVRA_STUDY_CYCLES "3000"
#else
#define KIVRA_STUDY_CYCLES "12000"
#endif
constexpr const char* kStudy =
    "[study]\nname = Metanorms on screen\nreplicates = 2\nfirst_seed = 11\ncycles = " KIVRA_STUDY_CYCLES "\n"
    "[sweep]\nca.metanorms = 0,1\n"
    "[settings]\ngeneral.w_width = 40\ngeneral.w_height = 40\ngeneral.ini_n_agents = 600\n"
    "general.save_details = 1\nca.norms = 1\n";

// The desktop's own services, but the program that writes the study's report
// is the built kivra rather than this test program.
class BuiltProgramServices : public DesktopServices {
 public:
  QString program_file() const override { return KIVRA_PROGRAM; }
};

class StudyWindowOnScreen : public ::testing::Test {
 protected:
  kivra::testing::TempFolder dir_{"kivra-study-window"};
  BuiltProgramServices services_;
  std::unique_ptr<Desktop> desktop_;
};

TEST_F(StudyWindowOnScreen, RunStopAndResumeGiveTheFolderKivraBatchGives) {
  const std::filesystem::path settings = dir_ / "kivraopt.ini";
  std::ofstream(settings) << "[Init]\nfirst_time=0\n";
  const std::filesystem::path study_file = dir_ / "metanorms.kivrastudy";
  std::ofstream(study_file) << kStudy;
  const std::filesystem::path folder = dir_ / "from_windows";
  desktop_ = std::make_unique<Desktop>(services_, settings);
  desktop_->start();
  Windows& windows = desktop_->windows();
  ASSERT_TRUE(wait_until([&] { return framed(*windows.main) && framed(*windows.world); }));
  settle(300);

  // The dialog: the folder typed, then Run Study… clicked.
  when_modal_shown([](QWidget* w) { return w->objectName() == "StudyDialog"; }, [&](QWidget* modal) {
    auto* edit = modal->findChild<QLineEdit*>("StudyFolderEdit");
    click_at(centre_of(*edit));
    settle(300);
    press_keys("ctrl+a");
    settle(400);
    type_text(QString::fromStdString(folder.string()));
    ASSERT_TRUE(wait_until([&] { return edit->text() == QString::fromStdString(folder.string()); }, 10000))
        << edit->text().toStdString();
    click_at(centre_of(*modal->findChild<QPushButton*>("StudyRunButton")));
  });
  StudyMenu& menu = *windows.main->study_menu();
  menu.open_study(QString::fromStdString(study_file.string()));

  ASSERT_TRUE(wait_until([&] { return menu.study_window() && framed(*menu.study_window()); }, 20000));
  StudyWindow& study = *menu.study_window();
  settle(500);
  const QList<WId> stack = stacking_bottom_to_top();
  EXPECT_GT(stack.indexOf(study.winId()), stack.indexOf(windows.main->winId()));
  EXPECT_EQ(active_window(), study.winId()) << "the study window has the keyboard";
  EXPECT_EQ(study.total_runs(), 4u);

  // Progress rises: a run goes through its cycles, the table says so.
  ASSERT_TRUE(wait_until([&] { return study.runs()->status_text(0).startsWith("running at cycle "); }, 30000))
      << study.runs()->status_text(0).toStdString();
  const QString early = study.runs()->status_text(0);
  ASSERT_TRUE(wait_until([&] { return study.runs()->status_text(0) != early; }, 30000));
  screenshot("running");
  EXPECT_TRUE(study.progress_label()->text().startsWith("Runs done: 0 / 4"));
  EXPECT_TRUE(windows.main->isVisible() && windows.world->isVisible());

  click_at(centre_of(*study.stop_button()));
  ASSERT_TRUE(wait_until([&] { return !study.under_way() && study.resume_button()->isEnabled(); }, 60000));
  EXPECT_GE(study.runs()->count(State::stopped), 1u);
  EXPECT_TRUE(study.message_label()->text().startsWith("Stopped: ")) << study.message_label()->text().toStdString();
  screenshot("stopped");

  click_at(centre_of(*study.resume_button()));
  ASSERT_TRUE(wait_until([&] { return study.runs_done() == 4 && !study.under_way(); }, 240000))
      << study.progress_label()->text().toStdString();
  EXPECT_TRUE(study.message_label()->text().startsWith("The study is done")) << study.message_label()->text().toStdString();
  // At its end the report is written, and the window says where.
  ASSERT_TRUE(wait_until([&] { return study.open_report_button()->isEnabled(); }, 60000))
      << study.message_label()->text().toStdString();
  EXPECT_TRUE(study.message_label()->text().contains(QString::fromStdString((folder / "report.html").string())));
  EXPECT_TRUE(study.message_label()->text().contains(QString::fromStdString((folder / "report").string())));
  settle(500);
  screenshot("done");
  // The study window alone, its frame and all, for the README.
  const QRect frame = frame_on_screen(study);
  QApplication::primaryScreen()
      ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
      .save("study_window_alone.png");

  // kivra-batch makes the same folder of the same study file.
  Program batch({"--study", study_file.string(), "--out", (dir_ / "from_batch").string(), "--jobs", "2"},
                dir_.path());
  const kivra::testing::Outcome out = batch.finish();
  ASSERT_EQ(out.code, 0) << out.err;
  // The window wrote the report too, which kivra-batch was not asked for.
  EXPECT_TRUE(std::filesystem::exists(folder / "report.html"));
  EXPECT_GT(tree_of(dir_ / "from_batch").size(), 10u);
  EXPECT_EQ(study_folder_differences(folder, dir_ / "from_batch"), "");

  // kivra-batch's folder opened from the windows: the study window comes
  // above them with the keyboard, checks the runs and shows them done.
  menu.open_study_folder(QString::fromStdString((dir_ / "from_batch").string()));
  ASSERT_TRUE(menu.study_window());
  StudyWindow& opened = *menu.study_window();
  ASSERT_TRUE(wait_until([&] { return framed(opened) && !opened.checking(); }, 60000));
  settle(500);
  EXPECT_EQ(active_window(), opened.winId()) << "the study window has the keyboard";
  EXPECT_EQ(opened.runs_done(), 4u);
  EXPECT_EQ(opened.runs()->status_text(3), "done and verified");
  EXPECT_EQ(opened.message_label()->text().toStdString(),
            "4 of 4 runs are done in this folder. Every run is done: Write Report writes the study's report.");
  EXPECT_FALSE(opened.resume_button()->isEnabled());
  EXPECT_TRUE(opened.report_button()->isEnabled());
  screenshot("opened");
}

}  // namespace
}  // namespace kivra::ui::desktop_testing
