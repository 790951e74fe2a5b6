// The Study menu and the study dialog as a user meets them under openbox:
// the menu opened from the keyboard, the dialog above the program's windows
// with the keyboard, settings ticked with a click and Space and given their
// values by typing, the number of runs following, and Check naming a value
// no run could start with. Screenshots of the screen are left in the test's
// folder (study_dialog_*.png).

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "../desktop_fixture.h"
#include "ui/study_dialog.h"
#include "x_display.h"

namespace kivra::ui::desktop_testing {
namespace {

// The whole screen, frames and all, as the user sees it.
void screenshot(const char* name) {
  QApplication::primaryScreen()->grabWindow(0).save(QString("study_dialog_") + name + ".png");
}

QPoint centre_of(const QWidget& w) { return w.mapToGlobal(w.rect().center()); }

// A click on the row's label, Space to tick it, and its values typed.
void tick_and_type(QTreeWidget* tree, const char* key, const char* values) {
  QTreeWidgetItem* row = nullptr;
  for (QTreeWidgetItem* r : tree->findItems(key, Qt::MatchExactly | Qt::MatchRecursive, 1)) row = r;
  ASSERT_TRUE(row) << key;
  tree->scrollToItem(row);
  settle(200);
  const QRect cell = tree->visualItemRect(row);
  // On the label's right end, clear of the box: the row becomes the current one.
  const int label_end = tree->columnViewportPosition(0) + tree->columnWidth(0) - 8;
  click_at(tree->viewport()->mapToGlobal(QPoint(label_end, cell.center().y())));
  settle(400);
  press_keys("space");
  settle(300);
  ASSERT_EQ(row->checkState(0), Qt::Checked) << key;
  type_text(values);
  settle(600);
  press_keys("Return");
  settle(400);
  EXPECT_EQ(row->text(2), values) << key;
}

class StudyDialogOnScreen : public ::testing::Test {
 protected:
  kivra::testing::TempFolder dir_{"kivra-study-dialog"};
  DesktopServices services_;
  std::unique_ptr<Desktop> desktop_;
};

TEST_F(StudyDialogOnScreen, TheMenuOpensTheDialogAboveTheWindowsAndTheKeyboardAndMouseFillIt) {
  const std::filesystem::path settings = dir_ / "kivraopt.ini";
  std::ofstream(settings) << "[Init]\nfirst_time=0\n";
  desktop_ = std::make_unique<Desktop>(services_, settings);
  desktop_->start();
  Windows& windows = desktop_->windows();
  ASSERT_TRUE(wait_until([&] { return framed(*windows.main) && framed(*windows.world); }));
  settle(300);
  // The main window has the keyboard, as after a click on its title bar.
  const QRect main_frame = frame_on_screen(*windows.main);
  click_at(QPoint(main_frame.center().x(), main_frame.top() + title_height(*windows.main) / 2));
  settle(400);

  bool done = false;
  when_modal_shown([](QWidget* w) { return w->objectName() == "StudyDialog"; }, [&](QWidget* modal) {
    auto* dialog = static_cast<StudyDialog*>(modal);
    const QList<WId> stack = stacking_bottom_to_top();
    for (QWidget* w : {static_cast<QWidget*>(windows.main), static_cast<QWidget*>(windows.world),
                       static_cast<QWidget*>(windows.news), static_cast<QWidget*>(windows.history)})
      EXPECT_GT(stack.indexOf(modal->winId()), stack.indexOf(w->winId())) << w->objectName().toStdString();
    EXPECT_EQ(active_window(), modal->winId()) << "the dialog has the keyboard";
    EXPECT_EQ(dialog->runs_label()->text(), "1");

    tick_and_type(dialog->settings_tree(), "ca.metanorms", "0,1");
    tick_and_type(dialog->settings_tree(), "ca.punishment", "2..8 step 3");
    // Alt+R goes to the replicates.
    press_keys("alt+r");
    EXPECT_TRUE(wait_until([&] {
      const QWidget* box = dialog->findChild<QWidget*>("StudyReplicatesBox");
      const QWidget* focus = QApplication::focusWidget();
      return focus && (focus == box || box->isAncestorOf(focus));
    })) << "Alt+R gives the replicates the keyboard";
    press_keys("ctrl+a");
    type_text("3");
    wait_until([&] { return dialog->runs_label()->text() == "18"; });
    EXPECT_EQ(dialog->runs_label()->text(), "18");
    click_at(centre_of(*dialog->findChild<QPushButton*>("StudyCheckButton")));
    EXPECT_TRUE(wait_until([&] { return dialog->problem_label()->text().startsWith("Every run"); }))
        << dialog->problem_label()->text().toStdString();
    // Alt+T times a trial and shows the estimate; the dialog answers meanwhile.
    press_keys("alt+t");
    EXPECT_TRUE(wait_until([&] { return dialog->estimate_label()->text().contains(" for 18 runs on "); }, 60000))
        << dialog->estimate_label()->text().toStdString();
    screenshot("ready");

    // The payoff for cooperating above the payoff for defecting.
    tick_and_type(dialog->settings_tree(), "pd.CC", "3,9");
    press_keys("alt+c");
    EXPECT_TRUE(wait_until([&] { return dialog->problem_label()->text().startsWith("The study: pd.CC: "); }))
        << dialog->problem_label()->text().toStdString();
    screenshot("refused");
    press_keys("Escape");
    EXPECT_TRUE(wait_until([&] { return !modal->isVisible(); })) << "Escape closes the dialog";
    done = true;
  });
  // The Study menu from the keyboard: Alt+T, then N for New Study….
  press_keys("alt+t");
  settle(500);
  press_keys("n");
  ASSERT_TRUE(wait_until([&] { return done; }, 60000));
}

}  // namespace
}  // namespace kivra::ui::desktop_testing
