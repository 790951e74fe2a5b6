/*
 * Drives the main window, the program's fixed black strip of buttons, progress bar and menus,
 * against a running simulation reached through sim(), and checks captions, delay, seed, layout,
 * the view menu, clearing and closing. DesktopTest supplies the settings file, start(), the other
 * windows and services_, which records messages, questions, preset answers and opened dialogs.
 * DuringRun queues steps with then() that fire one by one while a run goes on, and arm() readies
 * them before Run is clicked. The click on Run returns only once the run has ended, so the lines
 * after it check the finished state.
 */
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "desktop_fixture.h"
#include "engine/cycle_driver.h"
#include "texts_fit.h"

using namespace kivra::ui::text_checks;

namespace kivra::ui::testing {
namespace {

// A program that has run before, paced without delays so that a run goes on
// until it is stopped.
class MainFormTest : public DesktopTest {
 protected:
  // The settings file must be written before start(), which reads it; the large cycle count keeps
  // a run going until a step stops it.
  void SetUp() override {
    write_settings("[general]\nn_cycles=100000\n");
    start();
    sim().params.delay = 0;  // the list still shows 300
  }

  void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
  // Captions carry a '&' mnemonic marker, so it is removed before comparing, which turns "&Run"
  // into "Run".
  QString run_caption() { return main_window().run_button()->text().remove(QChar('&')); }
  QString options_caption() { return main_window().options_button()->text().remove(QChar('&')); }
};

TEST_F(MainFormTest, StartsAsAFixedBlackStripThatStaysOnTop) {
  MainWindow& m = main_window();
  EXPECT_EQ(m.windowTitle(), QString::fromUtf8("Kivra — Collective Action and Prisoner's Dilemma"));
  // Wide enough for every menu's title beside the seed: none folds away
  // behind the menu bar's "»" button.
  EXPECT_EQ(m.height(), 94);
  EXPECT_GE(m.width(), 279);
  // The menu bar's extension button may not exist at all, or exist but stay hidden, when every
  // menu fits; either case passes.
  const auto* folded = m.menuBar()->findChild<QToolButton*>("qt_menubar_ext_button");
  EXPECT_TRUE(folded == nullptr || folded->isHidden());
  // Equal minimum and maximum sizes mean the strip cannot be resized.
  EXPECT_EQ(m.minimumSize(), m.maximumSize());
  EXPECT_TRUE(m.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(m.palette().color(QPalette::Window), QColor(Qt::black));
  EXPECT_TRUE(m.run_button()->font().bold());
  EXPECT_TRUE(m.options_button()->font().bold());
  EXPECT_EQ(m.progress_bar()->maximum(), 500);
  EXPECT_EQ(m.progress_bar()->toolTip(), "Click here to turn on or turn off the delay.");
  EXPECT_EQ(m.focusWidget(), m.run_button());
  for (const char* name : {"ProgramMenu", "StudyMenu", "ViewMenu", "HelpMenu"}) EXPECT_NE(m.findChild<QMenu*>(name), nullptr) << name;
  // All three view actions start checked, which the View menu test below relies on when its first
  // trigger turns each one off.
  for (QAction* a : {m.history_action(), m.news_action(), m.world_action()}) EXPECT_TRUE(a->isChecked());
}

TEST_F(MainFormTest, RunIsPausedResumedAndStoppedWithTheCaptionsOfEachState) {
  QStringList seen;
  // Each step notes the captions before it clicks, so every entry shows the state left by the
  // previous click: running, then paused, then resumed.
  auto note = [&] { seen << run_caption() + "/" + options_caption(); };
  DuringRun user(sim());
  user.then([&] {
        note();
        click(main_window().run_button());  // pause
      })
      .then([&] {
        note();
        EXPECT_TRUE(sim().paused);
        const int cycle = sim().cycle;
        // The wait lets the event loop run; an unchanged cycle count shows that the paused run
        // advanced no turn.
        QTest::qWait(250);  // the run waits in its pause loop
        EXPECT_EQ(sim().cycle, cycle);
        click(main_window().run_button());  // resume
      })
      .then([&] {
        note();
        EXPECT_FALSE(sim().paused);
        click(main_window().options_button());  // stop
      });
  // Arming must come before the click, because the click does not return until the run is over.
  user.arm();
  click(main_window().run_button());

  EXPECT_EQ(user.steps_done(), 3);
  EXPECT_EQ(seen, QStringList({"Pause/Stop", "Resume/Stop", "Pause/Stop"}));
  EXPECT_EQ(run_caption(), "Run");
  EXPECT_EQ(options_caption(), "Options");
  // Once stopped, the captions return to Run and Options and the new agent button reads Clear.
  EXPECT_EQ(main_window().new_agent_button()->text().remove(QChar('&')), "Clear");
  EXPECT_FALSE(sim().running);
  EXPECT_FALSE(sim().stop_requested);
  // An empty message list shows that the run ended through the Stop click and reported no error.
  EXPECT_TRUE(services_.messages.isEmpty());
}

TEST_F(MainFormTest, ProgressBarClickTurnsTheDelayOffAndBackToTheListedOne) {
  sim().params.delay = 300;
  QList<int> delays;
  for (int i = 0; i < 3; ++i) {
    click(main_window().progress_bar());
    delays << sim().params.delay;
  }
  // Each click toggles between 0 and the listed delay: 300 goes to 0, back to 300, then to 0
  // again.
  EXPECT_EQ(delays, QList<int>({0, 300, 0}));
}

TEST_F(MainFormTest, TheDelayListKeepsItsNumberWhileTheProgressBarHasSwitchedTheDelayOff) {
  sim().params.delay = 300;
  click(main_window().progress_bar());
  ASSERT_EQ(sim().params.delay, 0);
  // Options opened and cancelled: the list still shows the chosen number.
  main_window().options_button_click();
  options().cancel_button_click();
  EXPECT_EQ(options().listed_delay(), 300);
  EXPECT_EQ(options().list(OptionsList::delay)->currentText(), "300");
  click(main_window().progress_bar());
  EXPECT_EQ(sim().params.delay, 300) << "the bar switches the delay back on";
  click(main_window().progress_bar());
  main_window().close();
  // The last bar click left the delay at 0, yet the file must hold the list's 300.
  EXPECT_NE(settings_text().find("delay=300"), std::string::npos) << "the chosen delay is saved, not the switched-off 0";
}

TEST_F(MainFormTest, TheRunsSeedIsShownDuringTheRunAndStaysAfterIt) {
  // No seed exists before the first run, so the label starts empty.
  EXPECT_FALSE(main_window().run_seed().has_value());
  EXPECT_TRUE(main_window().seed_label()->text().isEmpty());
  // With choose_seed the run uses the given 4711; without it the run picks its own seed, so the
  // expected text comes from sim().run.seed.
  for (bool chosen : {true, false}) {
    sim().params.choose_seed = chosen;
    sim().params.seed = 4711;
    QString during;
    DuringRun user(sim());
    user.then([&] {
      during = main_window().seed_label()->text();
      click(main_window().options_button());
    });
    user.arm();
    click(main_window().run_button());
    EXPECT_EQ(during, QString("Seed %1").arg(sim().run.seed)) << chosen;
    EXPECT_EQ(main_window().seed_label()->text(), during) << "after the run";
    EXPECT_EQ(main_window().run_seed(), std::optional<int32_t>(sim().run.seed));
    if (chosen) EXPECT_EQ(during, "Seed 4711");
  }
  EXPECT_TRUE(cut_texts(main_window()).isEmpty()) << cut_texts(main_window()).join(", ").toStdString();
}

TEST_F(MainFormTest, TheStripsButtonsKeepTheirSizesAndPlacesThroughARun) {
  auto places = [&] {
    QList<QRect> r;
    // The buttons are collected from left to right, so each one must start after the right edge of
    // the one before it.
    for (QWidget* w : {static_cast<QWidget*>(main_window().run_button()), static_cast<QWidget*>(main_window().options_button()),
                       static_cast<QWidget*>(main_window().obstacles_button()),
                       static_cast<QWidget*>(main_window().new_agent_button())})
      r << w->geometry();
    return r;
  };
  const QList<QRect> before = places();
  for (int i = 1; i < before.size(); ++i) EXPECT_GT(before[i].left(), before[i - 1].right()) << "apart: " << i;
  DuringRun user(sim());
  user.then([&] {
    EXPECT_EQ(places(), before) << "during the run";
    click(main_window().options_button());
  });
  user.arm();
  click(main_window().run_button());
  // Clear replaces the new agent button's caption after the run, and the geometry must still
  // match.
  EXPECT_EQ(places(), before) << "after the run, with Clear";
  EXPECT_EQ(main_window().new_agent_button()->text().remove(QChar('&')), "Clear");
  EXPECT_TRUE(cut_texts(main_window()).isEmpty()) << cut_texts(main_window()).join(", ").toStdString();
}

// Quitting is asked first (quitting_test.cpp); once the user says Quit, the
// run stops, the settings are saved and the program ends once the run has
// unwound, not inside the close.
TEST_F(MainFormTest, ClosingDuringARunStopsItSavesTheSettingsAndEndsOnceTheRunHasUnwound) {
  // The spy counts program_ends, which must fire only after the run has unwound, not during
  // close().
  QSignalSpy ends(&main_window(), &MainWindow::program_ends);
  services_.answers = {1};  // Quit
  DuringRun user(sim());
  user.then([&] {
    main_window().close();
    EXPECT_TRUE(sim().running) << "the run ends after its current turn, not inside the close";
    EXPECT_EQ(ends.count(), 0);
  });
  user.arm();
  click(main_window().run_button());

  // One step ran and one question was asked, then the program ended once and hid the window.
  EXPECT_EQ(user.steps_done(), 1);
  EXPECT_EQ(services_.questions.size(), 1);
  EXPECT_FALSE(sim().running);
  EXPECT_EQ(ends.count(), 1);
  EXPECT_FALSE(main_window().isVisible());
  // A key the settings file never held still appears, so the save writes every key.
  EXPECT_NE(settings_text().find("trust_game=1"), std::string::npos) << "every key is written";
  EXPECT_NE(settings_text().find("delay=300"), std::string::npos) << "the listed delay, not the switched-off one";
}

// A run reads the settings and writes none: one of only the Collective Action
// game (where agents move at random) whose agents die right after reproducing
// (at their reproduction age) leaves the death age and the movement rule as
// the user set them, in the dialog and in the file saved at the close.
class RunLeavesTheSettings : public DesktopTest {};

TEST_F(RunLeavesTheSettings, TheDeathAgeAndTheMovementRuleAreSavedAsTheUserSetThem) {
  // Agents die at repro_age 25 here, yet age=60 must survive; intentional=1 with move_rand=0
  // likewise must survive a Collective-Action-only run.
  write_settings("[general]\nw_width=10\nw_height=10\nini_n_agents=20\nn_cycles=30\ndelay=0\nplay_sound=0\n"
                 "ca_only=1\ndie_after_repro=1\nage=60\nrepro_age=25\n[pd]\nintentional=1\nmove_rand=0\n");
  start();
  QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
  ASSERT_FALSE(sim().running);
  ASSERT_GT(sim().cycle, 0);
  EXPECT_EQ(sim().params.age, 60);
  EXPECT_TRUE(sim().params.intentional);
  QTest::mouseClick(main_window().options_button(), Qt::LeftButton);
  QTest::mouseClick(options().findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
  EXPECT_EQ(options().field(OptionsField::age)->text(), "60") << "the dialog shows the parameters again";
  main_window().close();
  const std::string saved = settings_text();
  // The surrounding newlines anchor each match to a whole line, so "repro_age=25" or an "age=600"
  // line cannot satisfy it.
  EXPECT_NE(saved.find("\nage=60\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\nintentional=1\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\nmove_rand=0\n"), std::string::npos) << saved;
}

TEST_F(MainFormTest, ARefusedRunIsReportedAndTheProgramStaysIdle) {
  for (int x = 1; x <= 22; ++x)
    for (int y = 1; y <= 22; ++y) sim().world[x][y] = 1;  // no free cell for the first population
  click(main_window().run_button());
  // Exactly one report, and it has text.
  ASSERT_EQ(services_.messages.size(), 1);
  EXPECT_FALSE(services_.messages[0].isEmpty());
  EXPECT_FALSE(sim().running);
  EXPECT_EQ(run_caption(), "Run");
}

TEST_F(MainFormTest, ViewMenuHidesAndShowsTheWindowsWithTheirOptions) {
  struct Case {
    QAction* action;
    QWidget* window;
    // The Case pairs each action with its window, its TSimParams flag (by member pointer) and its
    // Options box, so one loop checks all four stay in step.
    bool TSimParams::*param;
    OptionsBox box;
  } cases[] = {
      {main_window().world_action(), &desktop().world_window(), &TSimParams::show_world, OptionsBox::show_world},
      {main_window().news_action(), desktop().windows().news, &TSimParams::show_news, OptionsBox::show_news},
      {main_window().history_action(), desktop().windows().history, &TSimParams::show_history,
       OptionsBox::show_history},
  };
  for (const Case& c : cases) {
    // Every action starts checked, so the first trigger turns it off and the second back on,
    // matching the false-then-true order.
    for (bool on : {false, true}) {
      c.action->trigger();
      EXPECT_EQ(c.action->isChecked(), on);
      EXPECT_EQ(c.window->isVisible(), on) << c.window->objectName().toStdString();
      EXPECT_EQ(sim().params.*c.param, on);
      EXPECT_EQ(options().box(c.box)->isChecked(), on);
    }
  }
}

TEST_F(MainFormTest, ClosingTheWorldWindowTurnsTheWorldViewOff) {
  desktop().world_window().close();
  EXPECT_FALSE(main_window().world_action()->isChecked());
  EXPECT_FALSE(sim().params.show_world);
  EXPECT_FALSE(options().box(OptionsBox::show_world)->isChecked());
}

TEST_F(MainFormTest, NewAgentButtonBetweenRunsEmptiesTheWholeWorld) {
  // Cells hold the values 1 and 5, the bar shows 120 and an obstacle is painted before Clear, so
  // each reset is visible.
  sim().world[2][3] = 1;
  sim().world[4][4] = 5;
  main_window().set_progress(120);
  desktop().world_window().picture().paint_obstacle(2, 3);
  click(main_window().new_agent_button());
  EXPECT_EQ(sim().world[2][3], 0);
  EXPECT_EQ(sim().world[4][4], 0);
  EXPECT_EQ(main_window().progress_bar()->value(), 0);
  const QRect cell = desktop().world_window().picture().cell_rect(2, 3);
  EXPECT_EQ(desktop().world_window().picture().image().pixelColor(cell.center()), QColor(Qt::black));
  // The new agent button can be checked; Clear leaves it unchecked.
  EXPECT_FALSE(main_window().new_agent_button()->isChecked());
}

TEST_F(MainFormTest, WorldTurnedOffDuringARunStopsDrawingAndTurnedOnRedrawsAtOnce) {
  DuringRun user(sim());
  // The first step only pauses, so the world is switched off while the run waits.
  user.then([&] { click(main_window().run_button()); })
      .then([&] {
        main_window().world_action()->trigger();
        EXPECT_FALSE(sim().params.show_world);
        // Turning the world off also clears once_a_cycle.
        EXPECT_FALSE(sim().params.once_a_cycle);
        // Blanking the picture first means any non-black pixel found later was drawn while the
        // world was off.
        desktop().world_window().picture().fill_black();
        click(main_window().run_button());  // resume: turns go on without drawing
      })
      .then([&] {
        click(main_window().run_button());  // pause again
        const QImage& img = desktop().world_window().picture().image();
        bool drawn = false;
        for (int x = 0; x < img.width() && !drawn; ++x)
          for (int y = 0; y < img.height() && !drawn; ++y) drawn = img.pixelColor(x, y) != QColor(Qt::black);
        EXPECT_FALSE(drawn) << "nothing drawn while the world is off";
        // Turning the world on must redraw at once, with no further turn run, because the run is
        // still paused.
        main_window().world_action()->trigger();
        EXPECT_TRUE(desktop().world_window().isVisible());
        // Every agent is on the picture again.
        int discs = 0;
        // Counting live agents whose cell centre is not black must give the run's agent count, so
        // every agent has been drawn again.
        for_each_live_agent(sim(), [&](int slot) {
          const TAgent& a = sim().agents[slot];
          const QRect r = desktop().world_window().picture().cell_rect(a.x, a.y);
          if (img.pixelColor(r.center()) != QColor(Qt::black)) ++discs;
        });
        EXPECT_EQ(discs, sim().run.n_agents);
        click(main_window().options_button());
      });
  user.arm();
  click(main_window().run_button());
  EXPECT_EQ(user.steps_done(), 3);
}

TEST_F(MainFormTest, AboutBoxOpensFromTheHelpMenuWithItsCreditLine) {
  main_window().findChild<QAction*>("AboutMenu")->trigger();
  // services_ records the dialog by name; exactly one was opened.
  ASSERT_EQ(services_.dialogs, QStringList({"AboutBox"}));
  QWidget* about = desktop().windows().about;
  EXPECT_EQ(about->windowTitle(), "About...");
  QStringList texts;
  for (QLabel* l : about->findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains("Kivra:"));
  EXPECT_TRUE(texts.contains("Version 1.0"));
  auto* credit = about->findChild<QLabel*>("CreditLabel");
  ASSERT_NE(credit, nullptr);
  // The credit line looks like a link: underlined, blue, with a pointing-hand cursor.
  EXPECT_TRUE(credit->font().underline());
  EXPECT_EQ(credit->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_EQ(credit->cursor().shape(), Qt::PointingHandCursor);
  click(about->findChild<QPushButton*>("OKButton"));
  EXPECT_FALSE(about->isVisible());
}

}  // namespace
}  // namespace kivra::ui::testing
