/*
 * Runs short simulations in the desktop program and checks the history chart and the news window:
 * live plotting and Plot History Again, a hidden history that still samples, the series boxes and
 * cycles label set by the options' OK, the news layout per game and close boxes that act as the
 * View menu. Chart checks read the chart's image pixel by pixel, taking any colour but black as a
 * dot.
 */
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "desktop_fixture.h"
#include "ui/history_window.h"
#include "ui/news_window.h"

namespace kivra::ui::testing {
namespace {

// The desktop program on a small world that runs in a moment, the world not
// drawn, the history and the news shown.
class HistoryAndNewsInARun : public DesktopTest {
 protected:
  void SetUp() override {
    // Ten by ten cells, 20 agents and 40 cycles make a short run, and show_world=0 keeps the world
    // from being drawn.
    write_settings("[general]\nw_width=10\nw_height=10\nini_n_agents=20\nn_cycles=40\nshow_world=0\n"
                   "recognize_rel=1\n[pd]\n[ca]\nnorms=1\n");
    start();
    // The delay is set to 0 in the run's parameters after start, so the runs stay quick.
    sim().params.delay = 0;
  }

  HistoryWindow& history() { return *desktop().windows().history; }
  NewsWindow& news() { return *desktop().windows().news; }
  void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

  // Whether sample k's column (x = 25 + k) holds a dot.
  bool dot_in_column(int k) const {
    const QImage& img = desktop_->windows().history->chart().image();
    for (int y = 96; y <= 247; ++y)
      if (img.pixelColor(drawing::history_dot_x(k), y) != QColor(Qt::black)) return true;
    return false;
  }

  // Every sample of the run has its dots, and nothing lies to the right of
  // the last one (whose dots are two pixels wide).
  bool whole_history_drawn() const {
    for (int k = 1; k <= sim_const().history_len; ++k)
      if (!dot_in_column(k)) return false;
    for (int k = sim_const().history_len + 2; k <= 500; ++k)
      if (dot_in_column(k)) return false;
    return true;
  }

  bool nothing_drawn() const {
    for (int k = 1; k <= 500; ++k)
      if (dot_in_column(k)) return false;
    return true;
  }

  const Simulation& sim_const() const { return desktop_->sim(); }

  void press_ok_with_games(const char* radio) {
    options().show();
    click(options().findChild<QRadioButton*>(radio));
    click(options().findChild<QPushButton*>("OKButton"));
  }
};

TEST_F(HistoryAndNewsInARun, ARunPlotsEverySampleLiveAndEnablesPlotHistoryAgainAtItsEnd) {
  EXPECT_FALSE(history().see_history_button()->isEnabled());
  bool disabled_during_run = false;
  DuringRun user(sim());
  // The step runs inside the run, so it sees the button as the run leaves it; arm() comes before
  // the click, which returns only when the run is over.
  user.then([&] { disabled_during_run = !history().see_history_button()->isEnabled(); });
  user.arm();
  click(main_window().run_button());
  EXPECT_TRUE(disabled_during_run);
  EXPECT_TRUE(history().see_history_button()->isEnabled());
  // Prints the messages when the run took too few samples, to show what stopped it.
  ASSERT_GT(sim().history_len, 2) << services_.messages.join(" | ").toStdString();
  EXPECT_TRUE(whole_history_drawn());

  // The news shows the last cycle and its squares.
  EXPECT_EQ(news().cycle_field()->text(), QString::number(sim().cycle_stats.cycle));
  bool any_square = false;
  for (int g = 1; g <= 3; ++g)
    any_square = any_square || news().squares().image().pixelColor(news_square(NewsRow::bold_veng_str, g).center()) !=
                                   news().squares().button_face();
  EXPECT_TRUE(any_square);

  // Unchecking every box but one and plotting again leaves only that series.
  for (const drawing::SeriesLook& l : drawing::history_series()) history().series_box(l.series)->setChecked(l.series == drawing::HistorySeries::b_str);
  click(history().see_history_button());
  const QImage& img = history().chart().image();
  const QColor blue(51, 153, 255);
  for (int k = 1; k <= sim().history_len; ++k) {
    // Each sample's b_str dot sits at the y that history_dot_y gives for its value and 15, in blue
    // (51, 153, 255).
    const int y = drawing::history_dot_y(sim().history[k].b_str, 15);
    EXPECT_EQ(img.pixelColor(drawing::history_dot_x(k), y), blue) << k;
  }
  EXPECT_TRUE(whole_history_drawn());
  // Every pixel of the chart's area is black or blue, so no unchecked series was drawn.
  for (int x = 25; x <= 526; ++x)
    for (int y = 96; y <= 247; ++y) {
      const QColor c = img.pixelColor(x, y);
      ASSERT_TRUE(c == QColor(Qt::black) || c == blue) << x << "," << y;
    }
}

TEST_F(HistoryAndNewsInARun, AHiddenHistoryIsNotDrawnButStillSampled) {
  // Triggering the View action hides the history and clears show_history.
  main_window().history_action()->trigger();
  ASSERT_FALSE(sim().params.show_history);
  click(main_window().run_button());
  // Samples are still taken while it is hidden, so showing it and pressing Plot History Again
  // draws them all.
  EXPECT_GT(sim().history_len, 2);
  EXPECT_TRUE(nothing_drawn());
  main_window().history_action()->trigger();
  click(history().see_history_button());
  EXPECT_TRUE(whole_history_drawn());
}

TEST_F(HistoryAndNewsInARun, OptionsOkPlacesTheSeriesBoxesAndTheRunLength) {
  press_ok_with_games("RadioButton9");  // Collective Action Only
  EXPECT_TRUE(sim().params.ca_only);
  // With Collective Action only, the c_in_CA box takes the place at (344, 8) and the CC and g_str
  // boxes are hidden.
  EXPECT_EQ(history().series_box(drawing::HistorySeries::c_in_CA)->pos(), QPoint(344, 8));
  EXPECT_TRUE(history().series_box(drawing::HistorySeries::CC)->isHidden());
  EXPECT_TRUE(history().series_box(drawing::HistorySeries::g_str)->isHidden());
  EXPECT_FALSE(history().series_box(drawing::HistorySeries::v_rel)->isHidden());  // norms and relatives are on
  EXPECT_EQ(history().series_box(drawing::HistorySeries::v_rel)->pos(), QPoint(168, 8));

  press_ok_with_games("RadioButton10");  // Prisoner's Dilemma Only
  EXPECT_TRUE(history().series_box(drawing::HistorySeries::c_in_CA)->isHidden());
  EXPECT_FALSE(history().series_box(drawing::HistorySeries::CC)->isHidden());

  struct Case {
    const char* cycles;
    const char* label;
  } cases[] = {{"1200", "1200"}, {"40", "600"}};
  for (const Case& c : cases) {
    options().show();
    QLineEdit* field = options().findChild<QLineEdit*>("Edit18");
    field->selectAll();
    QTest::keyClicks(field, c.cycles);
    click(options().findChild<QPushButton*>("OKButton"));
    EXPECT_EQ(history().cycles_label()->text(), c.label);
  }
}

TEST_F(HistoryAndNewsInARun, ACollectiveActionOnlyRunUsesTheNewsLayoutOfThatGame) {
  press_ok_with_games("RadioButton9");
  click(main_window().run_button());
  // Label22 sits at y 148 with Label34 hidden for Collective Action only, and the remb_grat_str
  // squares keep the button face colour; after RadioButton11 Label22 moves to 232.
  EXPECT_EQ(news().label("Label22")->y(), 148);
  EXPECT_TRUE(news().label("Label34")->isHidden());
  for (int g = 1; g <= 3; ++g)
    EXPECT_EQ(news().squares().image().pixelColor(news_square(NewsRow::remb_grat_str, g).center()),
              news().squares().button_face());
  press_ok_with_games("RadioButton11");
  click(main_window().run_button());
  EXPECT_EQ(news().label("Label22")->y(), 232);
  EXPECT_FALSE(news().label("Label34")->isHidden());
}

TEST_F(HistoryAndNewsInARun, CloseBoxesActAsTheViewMenu) {
  struct Case {
    QWidget* window;
    QAction* action;
    // Points at the TSimParams flag that holds the window's visibility, so one loop checks both
    // windows.
    bool TSimParams::*param;
    OptionsBox box;
  } cases[] = {
      {&history(), main_window().history_action(), &TSimParams::show_history, OptionsBox::show_history},
      {&news(), main_window().news_action(), &TSimParams::show_news, OptionsBox::show_news},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.window->isVisible());
    // Closing a window by its close box unchecks its View action and options box and clears its
    // flag; triggering the action shows it again.
    c.window->close();
    EXPECT_FALSE(c.window->isVisible());
    EXPECT_FALSE(c.action->isChecked());
    EXPECT_FALSE(sim().params.*c.param);
    EXPECT_FALSE(options().box(c.box)->isChecked());
    c.action->trigger();
    EXPECT_TRUE(c.window->isVisible());
  }
}

}  // namespace
}  // namespace kivra::ui::testing
