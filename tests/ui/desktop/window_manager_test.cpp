// The program's windows as a window manager (openbox, 1280 x 1024) shows
// them: every modal dialog and message box above every window of the program
// and holding the keyboard, the windows laid out frame to frame with no title
// bar under another window, the keyboard going to the window clicked, and a
// double click on Stop that stops the run and opens nothing.

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QTabWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "../desktop_fixture.h"
#include "settings/options_model.h"
#include "ui/help_browser.h"
#include "ui/syntax_file_actions.h"
#include "x_display.h"

namespace kivra::ui::desktop_testing {
namespace {

using kivra::ui::testing::RecordingServices;

// The real desktop services (message boxes and dialogs with their modal
// loops), the program's windows on screen and framed by the window manager.
template <typename Services>
class OnScreen : public ::testing::Test {
 protected:
  void start(const std::string& lines = "") {
    const std::filesystem::path settings = dir_ / "kivraopt.ini";
    std::ofstream(settings) << "[Init]\nfirst_time=0\n" << lines;
    desktop_ = std::make_unique<Desktop>(services_, settings);
    desktop_->start();
    desktop_->sim().output.dir = dir_.dir();
    ASSERT_TRUE(wait_until([this] {
      for (QWidget* w : program_windows())
        if (!framed(*w)) return false;
      return true;
    })) << "the window manager frames the windows";
    settle(300);
  }

  QList<QWidget*> program_windows() {
    Windows& w = desktop_->windows();
    return {w.main, w.news, w.world, w.history};
  }

  Desktop& desktop() { return *desktop_; }
  Windows& windows() { return desktop_->windows(); }

  kivra::testing::TempFolder dir_{"kivra-window-manager"};
  Services services_;
  std::unique_ptr<Desktop> desktop_;
};

// Once the modal window that `is_it` picks is framed on screen, from inside
// its modal loop: `then`.
void when_modal_shown(std::function<bool(QWidget*)> is_it, std::function<void(QWidget*)> then) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, is_it, then] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || !is_it(modal) || !framed(*modal)) return;
    poll->stop();
    poll->deleteLater();
    settle(200);
    then(modal);
  });
  poll->start(50);
}

bool is_message_box(QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }
auto named(const char* name) {
  return [name](QWidget* w) { return w->objectName() == name; };
}

using DialogsOnScreen = OnScreen<DesktopServices>;

// The modal window is above every other window of the program and has the
// keyboard, and still is and has after the user clicked the World's title
// bar; then the key closes it.
void expect_on_top_with_the_keyboard(QWidget* modal, const QList<QWidget*>& others, const QWidget& world,
                                     const QString& closing_key, const std::string& what) {
  auto check = [&](const char* when) {
    const QList<WId> stack = stacking_bottom_to_top();
    const qsizetype at = stack.indexOf(modal->winId());
    ASSERT_GE(at, 0) << what << " " << when;
    for (QWidget* w : others)
      if (w != modal && w->isVisible())
        EXPECT_GT(at, stack.indexOf(w->winId())) << what << " above " << w->objectName().toStdString() << " " << when;
    EXPECT_EQ(active_window(), modal->winId()) << what << " has the keyboard " << when;
  };
  check("when it opens");
  const QRect title = frame_on_screen(world);
  click_at(QPoint(title.center().x(), title.top() + title_height(world) / 2));
  settle(600);
  check("after a click on the World");
  press_keys(closing_key);
  EXPECT_TRUE(wait_until([modal] { return !modal->isVisible(); })) << what << " closes with " << closing_key.toStdString();
}

TEST_F(DialogsOnScreen, EveryModalDialogAndMessageBoxOpensAboveTheProgramsWindowsAndKeepsTheKeyboard) {
  start("[general]\nn_cycles=50\ndelay=0\nsave_details=1\n");
  MainWindow& main = desktop().main_window();
  OptionsDialog& options = desktop().options_dialog();
  QList<QWidget*> others = program_windows();
  others << &options;
  struct Case {
    const char* what;
    std::function<bool(QWidget*)> is_it;
    std::function<void()> open;  // returns once the modal window is closed
    const char* closing_key;
  };
  const Case cases[] = {
      {"the options dialog", named("OptionsForm"), [&] { main.options_button_click(); }, "Escape"},
      {"the about box", named("AboutBox"), [&] { main.about_menu_click(); }, "Return"},
      {"a syntax-file action's message", is_message_box,
       [&] { main.findChild<QAction*>("OpenDetailedMenu")->trigger(); }, "Return"},
      {"a file error of a run", is_message_box,
       [&] {
         desktop().sim().output.dir = dir_.dir() + "/no such folder";
         main.run_button_click();
         desktop().sim().output.dir = dir_.dir();
       },
       "Return"},
      {"a refused run's message", is_message_box,
       [&] {
         for (int x = 1; x <= 22; ++x)
           for (int y = 1; y <= 22; ++y) desktop().sim().world[x][y] = 1;
         main.run_button_click();
         std::memset(desktop().sim().world, 0, sizeof desktop().sim().world);
       },
       "Return"},
      {"the file dialog of a save", named("SaveFileDialog"),
       [&] { windows().history->save_data_item()->trigger(); }, "Escape"},
      {"the file dialog of a saved run to continue", named("OpenFileDialog"),
       [&] { main.continue_run_action()->trigger(); }, "Escape"},
  };
  int checked = 0;
  for (const Case& c : cases) {
    when_modal_shown(c.is_it, [&](QWidget* modal) {
      expect_on_top_with_the_keyboard(modal, others, *windows().world, c.closing_key, c.what);
      ++checked;
    });
    c.open();
    settle(300);
  }
  EXPECT_EQ(checked, 7);

  // Boxes over the open options dialog: a failed check of OK and the
  // conversion error of a size field.
  struct OverOptions {
    const char* what;
    std::function<void()> edit;
  } const over[] = {
      {"a check's message", [&] {
         QLineEdit* dc = options.field(OptionsField::DC);
         dc->setText("200");
         emit dc->textEdited("200");
         options.findChild<QPushButton*>("OKButton")->click();
       }},
      {"a conversion error", [&] {
         QLineEdit* height = options.field(OptionsField::w_height);
         height->setText("x");
         emit height->textEdited("x");
       }},
  };
  checked = 0;
  for (const OverOptions& c : over) {
    when_modal_shown(named("OptionsForm"), [&](QWidget* dialog) {
      when_modal_shown(is_message_box, [&](QWidget* box) {
        expect_on_top_with_the_keyboard(box, others, *windows().world, "Return", c.what);
        ++checked;
        settle(300);
        EXPECT_EQ(QApplication::activeModalWidget(), dialog) << "the dialog goes on after " << c.what;
        press_keys("Escape");
      });
      c.edit();
    });
    main.options_button_click();
    settle(300);
  }
  EXPECT_EQ(checked, 2);
}

// The window's title bar: the top of its frame, as high as the frame's top edge.
QRect title_bar(const QWidget& w) {
  const QRect frame = frame_on_screen(w);
  return QRect(frame.left(), frame.top(), frame.width(), title_height(w));
}

using LayoutOnScreen = OnScreen<RecordingServices>;

// Main window top left, News below it, the World right of the main window,
// History below the World and right of News, frame touching frame; no title
// bar under another window of the program.
void expect_frame_to_frame(const Windows& w, const std::string& when) {
  const QRect main = frame_on_screen(*w.main), news = frame_on_screen(*w.news), world = frame_on_screen(*w.world),
              history = frame_on_screen(*w.history);
  EXPECT_EQ(main.topLeft(), QPoint(0, 0)) << when;
  EXPECT_EQ(news.topLeft(), QPoint(0, main.bottom() + 1)) << when;
  EXPECT_EQ(world.topLeft(), QPoint(main.right() + 1, 0)) << when;
  EXPECT_EQ(history.left(), news.right() + 1) << when;
  EXPECT_EQ(history.top(), std::max(world.bottom() + 1, news.bottom() + 1 - history.height())) << when;
  const QList<QWidget*> all = {w.main, w.news, w.world, w.history};
  for (QWidget* a : all)
    for (QWidget* b : all)
      if (a != b)
        EXPECT_FALSE(title_bar(*a).intersects(frame_on_screen(*b)))
            << a->objectName().toStdString() << "'s title bar under " << b->objectName().toStdString() << " " << when;
}

TEST_F(LayoutOnScreen, WindowsTouchFrameToFrameAtStartUpAndAfterEveryChangeOfTheWorldsSize) {
  start();
  expect_frame_to_frame(windows(), "at start-up");
  OptionsDialog& options = desktop().options_dialog();
  for (const char* size : {"60", "100", "4", "22"}) {
    for (OptionsField f : {OptionsField::w_width, OptionsField::w_height}) options.model().set_text(f, size);
    options.show_model();
    ASSERT_FALSE(options.ok_button_click().failure) << size;
    EXPECT_TRUE(wait_until([&] { return frame_on_screen(*windows().world).size() == windows().world->frameGeometry().size(); }));
    settle(500);
    expect_frame_to_frame(windows(), std::string("after the world became ") + size + " x " + size);
  }
}

// Keys typed after a click go to the window clicked: with help asked for by
// F1 from the options dialog, a click on a field of the dialog gives it the
// keyboard, and the help window is not blocked by the dialog.
TEST_F(DialogsOnScreen, AClickOnAWindowGivesItTheKeyboardAlsoWithTheHelpOpenFromADialog) {
  start();
  OptionsDialog& options = desktop().options_dialog();
  HelpBrowser& help = *windows().help;
  bool done = false;
  when_modal_shown(named("OptionsForm"), [&](QWidget*) {
    QLineEdit* dc = options.field(OptionsField::DC);
    options.pages()->setCurrentWidget(options.page(OptionsPage::prisoners_dilemma));
    settle(200);
    const QPoint field = dc->mapToGlobal(dc->rect().center());
    click_at(field);
    settle(400);
    press_keys("F1");
    ASSERT_TRUE(wait_until([&] { return help.isVisible() && framed(help); })) << "F1 opens the help";
    settle(300);
    EXPECT_EQ(help.current_topic(), "payoffs");
    click_at(help.mapToGlobal(help.rect().center()));
    settle(400);
    EXPECT_EQ(active_window(), help.winId()) << "the help takes the keyboard when clicked";
    click_at(field);
    settle(400);
    EXPECT_EQ(active_window(), options.winId()) << "the dialog takes the keyboard back when clicked";
    press_keys("End");
    type_text("7");
    EXPECT_TRUE(wait_until([&] { return dc->text().endsWith('7'); })) << "typed into the dialog's field: " << dc->text().toStdString();
    help.close();
    press_keys("Escape");
    done = true;
  });
  desktop().main_window().options_button_click();
  EXPECT_TRUE(done);
}

// The second click of a double click on Stop lands on the same button, which
// reads "Options" once the run has stopped: it opens nothing. A click after
// the double-click interval opens the options.
TEST_F(LayoutOnScreen, ADoubleClickOnStopStopsTheRunAndOpensNothing) {
  start("[general]\nn_cycles=1000000\ndelay=0\n");
  services_.show_dialogs = false;
  MainWindow& main = desktop().main_window();
  QPushButton* stop = main.options_button();
  QTimer::singleShot(500, [&] {
    EXPECT_EQ(stop->text(), "Stop");
    click_at(stop->mapToGlobal(stop->rect().center()), 2, 80);
  });
  QTimer::singleShot(20000, [&] { desktop().sim().stop_requested = true; });  // a last resort
  main.run_button_click();
  settle(QApplication::doubleClickInterval() + 500);
  EXPECT_FALSE(desktop().sim().running);
  EXPECT_LT(desktop().sim().cycle, 1000000) << "the first click stopped the run";
  EXPECT_EQ(stop->text(), "Options");
  EXPECT_TRUE(services_.dialogs.isEmpty()) << "the double click opened " << services_.dialogs.join(", ").toStdString();
  click_at(stop->mapToGlobal(stop->rect().center()));
  EXPECT_TRUE(wait_until([&] { return !services_.dialogs.isEmpty(); }));
  EXPECT_EQ(services_.dialogs, QStringList({"OptionsForm"}));
}


// The title bar the window manager draws: the window's own title, then the
// application's title, which follows the game choice at once on every window.
TEST_F(LayoutOnScreen, EveryTitleBarFollowsAChangeOfGameChoiceAtOnce) {
  start();
  auto title_of = [](const QWidget& w) {
    const QString out = run_tool("xprop", {"-id", hex(w.winId()), "_NET_WM_NAME"});
    return out.section('"', 1, -2);
  };
  OptionsDialog& options = desktop().options_dialog();
  const struct {
    GameChoice games;
    const char* application;
  } choices[] = {{GameChoice::ca_only, "Collective Action Game"},
                 {GameChoice::pd_only, "Prisoner's Dilemma Game"},
                 {GameChoice::both, "Collective Action and Prisoner's Dilemma"}};
  for (const auto& c : choices) {
    options.model().select_games(c.games);
    options.show_model();
    ASSERT_FALSE(options.ok_button_click().failure) << c.application;
    for (QWidget* w : program_windows()) {
      EXPECT_TRUE(wait_until([&] { return title_of(*w).endsWith(c.application); }))
          << w->objectName().toStdString() << " reads \"" << title_of(*w).toStdString() << "\" after the choice of "
          << c.application;
      EXPECT_TRUE(title_of(*w).startsWith(w->windowTitle())) << title_of(*w).toStdString();
    }
  }
}

}  // namespace
}  // namespace kivra::ui::desktop_testing
