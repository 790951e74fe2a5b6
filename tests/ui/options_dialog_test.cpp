/*
 * Drives the Options dialog the way a user does, with mouse clicks, keystrokes and slider keys, on
 * a desktop started from empty settings, and checks both what the dialog shows and what reaches
 * the simulation's parameters. The fixture's helpers first switch to the tab that holds the target
 * widget, so every click, focus change or keystroke lands on a visible page. The tests cover the
 * pages and the field limits, the agents slider following the world's size, the norms dependency,
 * Cancel and the close box restoring the controls, OK refusing bad input, and OK during a run.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QApplication>
#include <QTest>

#include "desktop_fixture.h"

namespace kivra::ui::testing {
namespace {

using F = OptionsField;
using B = OptionsBox;
using L = OptionsList;

class OptionsDialogTest : public DesktopTest {
 protected:
  // Empty settings leave the defaults in force, and later tests rely on them: 1200 cycles, a 22×22
  // world, a delay of 300 and a DD payoff of 0.
  void SetUp() override {
    write_settings("");
    start();
  }

  // EXPECT rather than ASSERT, so a dialog that failed to show is still returned and the test goes
  // on to report its other failures.
  OptionsDialog& open() {
    QTest::mouseClick(main_window().options_button(), Qt::LeftButton);
    EXPECT_TRUE(options().isVisible());
    return options();
  }

  QLineEdit* field(F f) { return options().field(f); }

  // Replaces a field's text the way a user does: select all, delete, type.
  void type_into(F f, const QString& text) {
    // Select-all and Backspace empty the field first, so the typed keys pass through the field's
    // length limit and validator as a user's would. An empty `text` leaves the field empty, which
    // the "empty height" case uses.
    QLineEdit* e = field(f);
    show_page_of(e);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
  }

  void show_page_of(QWidget* w) {
    // Every tab whose page contains `w` becomes current; a widget outside all pages leaves the
    // current tab as it was.
    QTabWidget* pages = options().pages();
    for (int i = 0; i < pages->count(); ++i)
      if (pages->widget(i)->isAncestorOf(w)) pages->setCurrentIndex(i);
  }

  void click(QWidget* w) {
    show_page_of(w);
    // The click lands 4 px from the left edge at half the widget's height.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
  }

  // One key press is one slider step: in the test below, twelve Left presses take the height from
  // 22 to 10.
  void press_on_slider(QScrollBar* s, Qt::Key key, int times) {
    show_page_of(s);
    s->setFocus();
    for (int i = 0; i < times; ++i) QTest::keyClick(s, key);
  }

  // OK and Cancel are looked up by object name on each call, not kept in fields.
  void ok() { QTest::mouseClick(options().findChild<QPushButton*>("OKButton"), Qt::LeftButton); }
  void cancel() { QTest::mouseClick(options().findChild<QPushButton*>("CancelButton"), Qt::LeftButton); }
  QString current_page() { return options().pages()->tabText(options().pages()->currentIndex()); }
};

TEST_F(OptionsDialogTest, HasItsFourPagesAndTheFieldsTakeAsMuchAsTheirValuesNeed) {
  OptionsDialog& d = open();
  EXPECT_EQ(d.windowTitle(), "Options");
  // A dialog opened for the first time starts on the third page, not the first.
  EXPECT_EQ(current_page(), "Prisoner's Dilemma") << "the first opening shows this page";
  QStringList titles;
  for (int i = 0; i < d.pages()->count(); ++i) titles << d.pages()->tabText(i);
  EXPECT_EQ(titles, QStringList({"General Options I", "General Options II", "Prisoner's Dilemma", "Collective Action"}));

  // Typing stops at each field's limit; a field without one takes any length.
  const struct {
    F field;
    const char* typed;
  } fields[] = {{F::n_cycles, "1234567"}, {F::malthus_max, "12"}, {F::malthus_rate, "12"}, {F::mutation, "12345"},
                {F::DC, "123"},           {F::CC, "123"},          {F::DD, "123"},           {F::CD, "123"},
                {F::cost_coop, "12"},     {F::socty_gain, "12"},   {F::punishment, "12"},    {F::enf_c, "12"},
                {F::age, "123456789012"}};
  for (const auto& f : fields) {
    ASSERT_TRUE(field(f.field)->isEnabled()) << f.typed;
    type_into(f.field, "123456789012");
    EXPECT_EQ(field(f.field)->text(), f.typed);
  }

  auto entries = [&](L l) {
    QStringList texts;
    for (int i = 0; i < d.list(l)->count(); ++i) texts << d.list(l)->itemText(i);
    return texts;
  };
  // Each list's entries, in order, as `entries` collects them from the combo box.
  EXPECT_EQ(entries(L::delay), QStringList({"0", "10", "20", "50", "100", "200", "300", "600", "1000"}));
  for (L l : {L::bold, L::veng, L::grat, L::remb})
    EXPECT_EQ(entries(l), QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  EXPECT_EQ(entries(L::v_vr), QStringList({"0", "1", "2", "3", "4"}));
  // The height field and its slider agree on the maximum of 100.
  EXPECT_EQ(field(F::w_height)->toolTip(), "Maximum: 100");
  EXPECT_EQ(d.height_slider()->maximum(), 100);

  auto* inheritance = d.findChild<QWidget*>("InheritanceGroup");
  ASSERT_NE(inheritance, nullptr);
  // With the default settings, the inheritance group and the wealth-to-relation field stay hidden
  // even while their page is shown.
  d.pages()->setCurrentWidget(d.page(OptionsPage::general_2));
  EXPECT_FALSE(inheritance->isVisible());
  EXPECT_FALSE(field(F::wealth_to_rel)->isVisible());

  EXPECT_EQ(d.findChild<QLabel*>("Label9")->text(), "(kivradet.dat)");
  EXPECT_EQ(d.findChild<QLabel*>("Label12")->text(), "(kivramr.dat)");
  EXPECT_EQ(d.findChild<QLabel*>("Label31")->text(), "(kivracyc.dat)");
}

TEST_F(OptionsDialogTest, AgentsSliderMaximumFollowsTheWorldsSize) {
  OptionsDialog& d = open();
  // The expected maxima are five elevenths of the world's cell count, rounded down: 22×22 = 484
  // gives 220, 15×15 = 225 gives 102, and 10×10 = 100 gives 45.
  EXPECT_EQ(d.agents_slider()->maximum(), 220);
  type_into(F::w_height, "15");
  type_into(F::w_width, "15");
  EXPECT_EQ(d.agents_slider()->maximum(), 102);
  // The default count of 100 still fits under 102, so it is kept.
  EXPECT_EQ(field(F::ini_n_agents)->text(), "100");
  EXPECT_EQ(d.height_slider()->value(), 15);
  type_into(F::w_height, "22");
  type_into(F::w_width, "22");
  EXPECT_EQ(d.agents_slider()->maximum(), 220);
  // 150 is over the height's maximum and comes back as 100.
  type_into(F::w_height, "150");
  EXPECT_EQ(field(F::w_height)->text(), "100");
  services_.messages.clear();
  // A lone minus sign cannot be read as a number, and the dialog reports it through the services'
  // messages.
  type_into(F::w_width, "-");
  EXPECT_EQ(services_.messages, QStringList({"'-' is not a valid integer value for \"Width\"."}));
}

TEST_F(OptionsDialogTest, AgentsCountComesBackWhenTheWorldGrowsAgain) {
  OptionsDialog& d = open();
  press_on_slider(d.height_slider(), Qt::Key_Left, 12);
  press_on_slider(d.width_slider(), Qt::Key_Left, 12);
  EXPECT_EQ(field(F::w_height)->text(), "10");
  // Shrinking to 10×10 clamps the count to that size's maximum of 45; growing back restores the
  // 100 chosen before, not the clamped value.
  EXPECT_EQ(field(F::ini_n_agents)->text(), "45");
  press_on_slider(d.height_slider(), Qt::Key_Right, 12);
  press_on_slider(d.width_slider(), Qt::Key_Right, 12);
  EXPECT_EQ(field(F::ini_n_agents)->text(), "100");

  // A click into a size field on the way does not lose the count chosen.
  press_on_slider(d.width_slider(), Qt::Key_Left, 12);
  press_on_slider(d.height_slider(), Qt::Key_Left, 12);
  ASSERT_EQ(field(F::ini_n_agents)->text(), "45");
  // Moving focus into a size field must not make the clamped 45 the chosen count.
  click(field(F::w_height));
  press_on_slider(d.height_slider(), Qt::Key_Right, 12);
  press_on_slider(d.width_slider(), Qt::Key_Right, 12);
  EXPECT_EQ(field(F::ini_n_agents)->text(), "100");
}

TEST_F(OptionsDialogTest, NormsOffClearsAndDisablesMetanormsAndThePunishmentControls) {
  OptionsDialog& d = open();
  QCheckBox* norms = d.box(B::norms);
  QCheckBox* metanorms = d.box(B::metanorms);
  // Unchecking norms unchecks metanorms and disables it along with the v_vr list and the
  // punishment and enf_c fields.
  click(norms);
  EXPECT_FALSE(norms->isChecked());
  EXPECT_FALSE(metanorms->isChecked());
  for (QWidget* w : {static_cast<QWidget*>(metanorms), static_cast<QWidget*>(d.list(L::v_vr)),
                     static_cast<QWidget*>(field(F::punishment)), static_cast<QWidget*>(field(F::enf_c))})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  // A click on the disabled metanorms box changes nothing.
  click(metanorms);
  EXPECT_FALSE(metanorms->isChecked());
  click(norms);
  // Turning norms back on enables metanorms again but leaves it unchecked.
  EXPECT_TRUE(metanorms->isEnabled());
  EXPECT_FALSE(metanorms->isChecked());
  EXPECT_TRUE(field(F::enf_c)->isEnabled());
}

TEST_F(OptionsDialogTest, CancelRestoresTheControlsFromTheParameters) {
  OptionsDialog& d = open();
  type_into(F::n_cycles, "500");
  click(d.findChild<QRadioButton*>("RadioButton2"));  // Flat
  click(d.box(B::show_news));
  d.list(L::delay)->setCurrentIndex(0);
  // setCurrentIndex does not emit activated, which Qt emits only on user interaction, so the test
  // emits it to stand for a user's choice.
  emit d.list(L::delay)->activated(0);
  cancel();
  EXPECT_FALSE(d.isVisible());
  // Cancel leaves the parameters at the defaults: 1200 cycles and not flat.
  EXPECT_EQ(sim().params.n_cycles, 1200);
  EXPECT_FALSE(sim().params.flat);
  open();
  EXPECT_EQ(field(F::n_cycles)->text(), "1200");
  EXPECT_TRUE(d.findChild<QRadioButton*>("RadioButton1")->isChecked());
  EXPECT_TRUE(d.box(B::show_news)->isChecked());
  EXPECT_EQ(d.list(L::delay)->currentText(), "300");
  // The close box does the same.
  type_into(F::n_cycles, "77");
  // Closing the window discards the edit just as Cancel does.
  d.close();
  EXPECT_EQ(field(F::n_cycles)->text(), "1200");
}

TEST_F(OptionsDialogTest, AFailedCheckShowsItsPageAndMessageAndSelectsItsField) {
  struct Case {
    const char* what;
    std::function<void()> edit;
    OptionsPage start_page;
    QString message, page;
    F field;
    QString field_text;
  } cases[] = {
      {"empty height", [&] { type_into(F::w_height, ""); }, OptionsPage::general_1,
       "The minimum world's height is 4!", "General Options I", F::w_height, "0"},
      {"width 3 from the Collective Action page", [&] { type_into(F::w_width, "3"); },
       OptionsPage::collective_action, "The minimum world's width is 4!", "General Options I", F::w_width, "3"},
      {"DD equal to CD", [&] { type_into(F::DD, "-3"); }, OptionsPage::general_2,
       "The payoff for DD must be bigger than the payoff for CD.", "Prisoner's Dilemma", F::DD, "-3"},
      {"mutation rate of letters", [&] { type_into(F::mutation, "abc"); }, OptionsPage::general_1,
       "Please, digit a valid real number.", "General Options II", F::mutation, "abc"},
  };
  for (const Case& c : cases) {
    OptionsDialog& d = open();
    c.edit();
    d.pages()->setCurrentWidget(d.page(c.start_page));
    services_.messages.clear();
    ok();
    EXPECT_EQ(services_.messages, QStringList({c.message})) << c.what;
    EXPECT_EQ(current_page(), c.page) << c.what;
    QLineEdit* e = field(c.field);
    EXPECT_EQ(e->text(), c.field_text) << c.what;
    EXPECT_EQ(e->selectedText(), c.field_text) << c.what;
    EXPECT_EQ(d.focusWidget(), e) << c.what;
    EXPECT_TRUE(d.isVisible()) << c.what;
    EXPECT_EQ(sim().params.w_height, 22) << c.what;
    EXPECT_EQ(sim().params.w_width, 22) << c.what;
    EXPECT_EQ(sim().params.DD, 0) << c.what;
    // Cancel closes the dialog so the next case starts from a fresh open.
    cancel();
  }
}

TEST_F(OptionsDialogTest, MutationRateWithADecimalCommaIsReadWithThePoint) {
  open();
  // A comma as the decimal mark is accepted and stored with a point, both in the parameter text
  // and in the run's rate, and the field then shows the point.
  type_into(F::mutation, "0,05");
  ok();
  EXPECT_TRUE(services_.messages.isEmpty());
  EXPECT_FALSE(options().isVisible());
  EXPECT_EQ(sim().params.mutation, "0.05");
  EXPECT_FLOAT_EQ(sim().run.mutation_rate, 0.05f);
  EXPECT_EQ(field(F::mutation)->text(), "0.05");
}

TEST_F(OptionsDialogTest, OkAppliesTheGameChoiceToTheCaptionsAndANewSizeClearsTheWorld) {
  // An obstacle cell that a new world size must clear, though the same size keeps it.
  sim().world[3][3] = 1;
  open();
  click(options().findChild<QRadioButton*>("RadioButton10"));  // Prisoner's Dilemma Only
  ok();
  EXPECT_TRUE(sim().params.pd_only);
  EXPECT_EQ(main_window().windowTitle(), QString::fromUtf8("Evolutionary PD — Prisoner's Dilemma Game"));
  EXPECT_EQ(sim().world[3][3], 1) << "the same size keeps the obstacles";

  open();
  type_into(F::w_height, "15");
  ok();
  EXPECT_EQ(sim().params.w_height, 15);
  EXPECT_EQ(sim().world[3][3], 0);
  // 12 px per cell plus a fixed frame: 22 columns give 12×22 + 6 = 270 px wide and 15 rows give
  // 12×15 + 25 = 205 px high.
  EXPECT_EQ(desktop().world_window().size(), QSize(12 * 22 + 6, 12 * 15 + 25));
  // 165 for the new 22×15 world of 330 cells.
  EXPECT_EQ(sim().run.malthus_limit, 165);
}

// During a run the world keeps its size and the live count stays the run's.
TEST_F(OptionsDialogTest, OkDuringARunLeavesTheWorldsSizeAndTheLiveCountToTheRun) {
  sim().params.delay = 0;
  sim().params.n_cycles = 100000;
  int live_before = 0;
  // The steps run one after another while the run loop goes on; steps_done below confirms that
  // both ran.
  DuringRun user(sim());
  user.then([&] { QTest::mouseClick(main_window().run_button(), Qt::LeftButton); })
      .then([&] {
        main_window().findChild<QAction*>("OptionsMenu")->trigger();
        OptionsDialog& d = options();
        EXPECT_TRUE(d.isVisible());
        // While a run is under way, the size fields and sliders are disabled, so OK cannot resize
        // the world.
        for (QWidget* w : {static_cast<QWidget*>(field(F::w_height)), static_cast<QWidget*>(field(F::w_width)),
                           static_cast<QWidget*>(d.height_slider()), static_cast<QWidget*>(d.width_slider())})
          EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        live_before = sim().run.n_agents;
        type_into(F::ini_n_agents, "50");
        ok();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(sim().params.ini_n_agents, 50);
        EXPECT_EQ(sim().run.n_agents, live_before) << "the turn order counts the live agents";
        QTest::mouseClick(main_window().options_button(), Qt::LeftButton);  // stop
      });
  user.arm();
  QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
  ASSERT_EQ(user.steps_done(), 2);
  int agents_on_grid = 0;
  // The grid is indexed from 1 to 22 on both axes, and a cell value over 1 is counted as an agent.
  for (int x = 1; x <= 22; ++x)
    for (int y = 1; y <= 22; ++y) agents_on_grid += sim().world[x][y] > 1;
  EXPECT_GT(agents_on_grid, 0) << "the world was not emptied under the run";

  // A click within the double-click interval after Stop would be taken for
  // the second click of a double click on Stop.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  open();
  EXPECT_TRUE(field(F::w_height)->isEnabled());
  EXPECT_TRUE(options().width_slider()->isEnabled());
  options().reject();
  // With n_cycles at 0, the click starts a new run whose agent count must be the 50 set during the
  // previous run.
  sim().params.n_cycles = 0;
  QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
  EXPECT_EQ(sim().run.n_agents, 50) << "the next run starts with the new count";
}

}  // namespace
}  // namespace kivra::ui::testing
