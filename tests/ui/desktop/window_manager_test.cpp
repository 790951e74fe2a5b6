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
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <cstring>
#include <map>
#include <set>
#include <filesystem>
#include <fstream>

#include "../desktop_fixture.h"
#include "settings/options_model.h"
#include "ui/help_browser.h"
#include "ui/history_window.h"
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
  // On the part of the World's title bar that shows, when the middle of it
  // lies under a box centred on the main window (a click there could land on
  // the box's own title buttons); under a dialog that hides it all, on the
  // dialog.
  const QRect title = frame_on_screen(world);
  QPoint on_title(title.center().x(), title.top() + title_height(world) / 2);
  const QRect modal_frame = frame_on_screen(*modal);
  const int clear_from = modal_frame.right() + 1, clear_to = title.right() - 3 * title_height(world);
  if (modal_frame.contains(on_title) && clear_from < clear_to) on_title.setX((clear_from + clear_to) / 2);
  click_at(on_title);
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
  QTimer::singleShot(500, &main, [&] {
    EXPECT_EQ(stop->text(), "&Stop");
    click_at(stop->mapToGlobal(stop->rect().center()), 2, 80);
  });
  // A last resort, gone with the window when the test ends.
  QTimer::singleShot(20000, &main, [&] { desktop().sim().stop_requested = true; });
  main.run_button_click();
  settle(QApplication::doubleClickInterval() + 500);
  EXPECT_FALSE(desktop().sim().running);
  EXPECT_LT(desktop().sim().cycle, 1000000) << "the first click stopped the run";
  EXPECT_EQ(stop->text(), "&Options");
  EXPECT_TRUE(services_.dialogs.isEmpty()) << "the double click opened " << services_.dialogs.join(", ").toStdString();
  click_at(stop->mapToGlobal(stop->rect().center()));
  EXPECT_TRUE(wait_until([&] { return !services_.dialogs.isEmpty(); }));
  EXPECT_EQ(services_.dialogs, QStringList({"OptionsForm"}));
}


QString title_of(const QWidget& w) {
  const QString out = run_tool("xprop", {"-id", hex(w.winId()), "_NET_WM_NAME"});
  return out.section('"', 1, -2);
}

// The main window carries the program's full title, which follows the game
// choice at once; every other window keeps its own short title, readable in
// its title bar. No window of a fixed size offers to be maximised.
TEST_F(LayoutOnScreen, TitleBarsAreReadableAndFixedWindowsOfferNoMaximise) {
  start();
  Windows& w = windows();
  w.agent_info->show();
  w.new_agent->show();
  ASSERT_TRUE(wait_until([&] { return framed(*w.agent_info) && framed(*w.new_agent); }));
  OptionsDialog& options = desktop().options_dialog();
  const struct {
    GameChoice games;
    const char* main_title;
  } choices[] = {{GameChoice::ca_only, "Evolutionary CA — Collective Action Game"},
                 {GameChoice::pd_only, "Evolutionary PD — Prisoner's Dilemma Game"},
                 {GameChoice::both, "Kivra — Collective Action and Prisoner's Dilemma"}};
  for (const auto& c : choices) {
    options.model().select_games(c.games);
    options.show_model();
    ASSERT_FALSE(options.ok_button_click().failure) << c.main_title;
    EXPECT_TRUE(wait_until([&] { return title_of(*w.main) == QString::fromUtf8(c.main_title); }))
        << title_of(*w.main).toStdString();
    const std::pair<QWidget*, const char*> own[] = {{w.news, "News"}, {w.history, "History"}, {w.world, "The World"},
                                                    {w.agent_info, "Agent's information"}, {w.new_agent, "New Agent"}};
    for (const auto& [window, title] : own) EXPECT_EQ(title_of(*window), title);
  }
  for (QWidget* window : {static_cast<QWidget*>(w.main), static_cast<QWidget*>(w.news), static_cast<QWidget*>(w.history),
                          static_cast<QWidget*>(w.world), w.agent_info, w.new_agent}) {
    const QString actions = run_tool("xprop", {"-id", hex(window->winId()), "_NET_WM_ALLOWED_ACTIONS"});
    EXPECT_TRUE(actions.contains("_NET_WM_ACTION_CLOSE")) << window->objectName().toStdString();
    EXPECT_FALSE(actions.contains("MAXIMIZE")) << window->objectName().toStdString() << ": " << actions.toStdString();
  }
}

// A message box carries the program's name and an icon, and opens centred on
// the window that asked, as a file dialog does.
TEST_F(DialogsOnScreen, MessageBoxesAndFileDialogsOpenCentredOnTheWindowThatAsked) {
  start("[general]\nn_cycles=3\ndelay=0\nplay_sound=0\n");
  HistoryWindow& history = *windows().history;
  desktop().main_window().run_button_click();  // samples to save
  int checked = 0;
  const auto centred_on_history = [&](QWidget* box, const char* what) {
    const QRect frame = frame_on_screen(*box), asked = frame_on_screen(history);
    EXPECT_LE((frame.center() - asked.center()).manhattanLength(), 40)
        << what << " at " << frame.center().x() << "," << frame.center().y() << "; History's centre "
        << asked.center().x() << "," << asked.center().y();
    ++checked;
  };
  when_modal_shown(is_message_box, [&](QWidget* box) {
    auto* message = qobject_cast<QMessageBox*>(box);
    EXPECT_EQ(message->windowTitle(), "Kivra");
    EXPECT_EQ(title_of(*box), "Kivra");
    EXPECT_FALSE(message->iconPixmap().isNull());
    centred_on_history(box, "the message box");
    press_keys("Return");
  });
  DesktopServices& services = services_;
  services.show_message(&history, "A message about the history.");
  settle(300);
  when_modal_shown(named("SaveFileDialog"), [&](QWidget* dialog) {
    centred_on_history(dialog, "the file dialog");
    press_keys("Escape");
  });
  history.save_data_item()->trigger();
  settle(300);
  EXPECT_EQ(checked, 2);
}

// The keyboard stays where the user works: a run started and paused with
// Space on the Run button goes on with Space; the buttons answer their
// mnemonics and say what they do; Esc closes the help and the agent's
// information; every control of the options that Tab reaches shows it has the
// keyboard.
TEST_F(LayoutOnScreen, TheKeyboardWorksTheStripAndEveryTabStopShowsItsFocus) {
  start("[general]\nn_cycles=1000000\ndelay=0\nplay_sound=0\n");
  MainWindow& main = desktop().main_window();
  QPushButton* run = main.run_button();
  click_at(run->mapToGlobal(run->rect().center()) + QPoint(0, 40));  // the progress bar: the strip is active
  settle(300);
  run->setFocus();
  struct Step {
    const char* key;
    const char* run_reads;
  } const steps[] = {{"space", "Pa&use"}, {"space", "&Resume"}, {"space", "Pa&use"}, {"alt+u", "&Resume"},
                     {"alt+r", "Pa&use"}, {"alt+s", "&Run"}};
  std::size_t at = 0;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    static int waited = 0;
    if (at > 0 && run->text() != steps[at - 1].run_reads && ++waited < 100) return;  // up to 5 s for the key
    waited = 0;
    if (at > 0) {
      EXPECT_EQ(run->text(), steps[at - 1].run_reads) << "after " << steps[at - 1].key;
      EXPECT_EQ(active_window(), main.winId()) << "the strip keeps the keyboard after " << steps[at - 1].key;
      EXPECT_EQ(QApplication::focusWidget(), run) << "after " << steps[at - 1].key;
    }
    if (at == std::size(steps)) {
      user.stop();
      desktop().sim().stop_requested = true;
      return;
    }
    press_keys(steps[at++].key);
  });
  user.start(50);
  // A last resort, gone with the window when the test ends.
  QTimer::singleShot(60000, &main, [&] { desktop().sim().stop_requested = true; });
  press_keys("space");  // Run: the run happens inside the key's handling
  at = 1;
  EXPECT_TRUE(wait_until([&] { return at == std::size(steps) && !desktop().sim().running; }, 60000));
  EXPECT_EQ(at, std::size(steps));
  EXPECT_GT(desktop().sim().cycle, 0) << "Space on Run started the run";

  // Mnemonics between runs, and the tooltips.
  press_keys("alt+b");
  EXPECT_TRUE(wait_until([&] { return main.obstacles_button()->isChecked(); })) << "Alt+B: obstacles";
  main.obstacles_button()->click();  // the World has the keyboard now, for the mouse's work there
  EXPECT_FALSE(desktop().sim().obstacle_mode);
  for (QWidget* b : {static_cast<QWidget*>(run), static_cast<QWidget*>(main.options_button()),
                     static_cast<QWidget*>(main.obstacles_button()), static_cast<QWidget*>(main.new_agent_button())})
    EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();

  // Esc closes the help and the agent's information.
  windows().help->show_contents();
  for (QWidget* window : {static_cast<QWidget*>(windows().help), windows().agent_info}) {
    window->show();
    ASSERT_TRUE(wait_until([&] { return framed(*window); }));
    // Shown by the test rather than by a key, the window carries no user's
    // time stamp, so the window manager may leave it under the World: the
    // user then picks it from the task bar, and so does the test. A click at
    // its centre would land on the World and open an agent's information.
    pick_from_task_bar(*window);
    EXPECT_TRUE(wait_until([&] { return active_window() == window->winId(); })) << window->objectName().toStdString();
    settle(300);
    press_keys("Escape");
    EXPECT_TRUE(wait_until([&] { return !window->isVisible(); })) << window->objectName().toStdString() << " closes with Esc";
  }

  // Every Tab stop of the options shows its focus: the keys walk the
  // controls, and each one looks otherwise while it has the keyboard.
  services_.show_dialogs = true;
  main.options_button_click();
  OptionsDialog& options = desktop().options_dialog();
  ASSERT_TRUE(wait_until([&] { return options.isVisible() && framed(options); }));
  click_at(options.mapToGlobal(QPoint(options.width() / 2, 8)));
  settle(300);
  for (OptionsPage page : {OptionsPage::general_1, OptionsPage::general_2}) {
    options.pages()->setCurrentWidget(options.page(page));
    options.ok_button()->setFocus();
    settle(200);
    std::map<QWidget*, QImage> unfocused;
    for (QWidget* w : options.page(page)->findChildren<QWidget*>())
      if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) unfocused[w] = w->grab().toImage();
    std::set<QWidget*> seen;
    for (int press = 0; press < 60 && seen.size() < unfocused.size(); ++press) {
      press_keys("Tab");
      settle(150);
      QWidget* w = QApplication::focusWidget();
      const auto before = unfocused.find(w);
      if (before == unfocused.end() || seen.count(w)) continue;
      seen.insert(w);
      EXPECT_NE(w->grab().toImage(), before->second) << w->objectName().toStdString() << " shows no focus";
    }
    for (QScrollBar* slider : {options.height_slider(), options.width_slider(), options.agents_slider()})
      if (page == OptionsPage::general_1) EXPECT_TRUE(seen.count(slider)) << slider->objectName().toStdString();
  }
  options.reject();
}

}  // namespace
}  // namespace kivra::ui::desktop_testing
