/*
 * Checks start-up from the settings file: a first start with no file, stored values that fail the
 * options' checks, mending such a value in the options, and a comma used as the decimal point.
 * Each test writes the settings text, calls start(), and then inspects services_.dialogs and
 * services_.messages, sim() and the widgets.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "desktop_fixture.h"

namespace kivra::ui::testing {
namespace {

class StartUpTest : public DesktopTest {};

TEST_F(StartUpTest, FirstStartShowsTheAboutBoxAndTheF1HintAndASecondStartDoesNot) {
  // Precondition: there is no settings text yet, so this is a first start.
  ASSERT_TRUE(settings_text().empty());
  start();
  EXPECT_EQ(services_.dialogs, QStringList({"AboutBox"}));
  EXPECT_EQ(services_.messages, QStringList({first_start_message(settings_path())}));
  const TSimParams& p = sim().params;
  EXPECT_EQ(p.w_width, 22);
  EXPECT_EQ(p.w_height, 22);
  EXPECT_EQ(p.ini_n_agents, 100);
  EXPECT_EQ(p.delay, 300);
  EXPECT_EQ(p.n_cycles, 1200);
  EXPECT_EQ(sim().run.malthus_limit, 242);
  EXPECT_TRUE(p.show_bold_veng);
  EXPECT_EQ(options().list(OptionsList::delay)->currentText(), "300");
  EXPECT_FALSE(options().isVisible());
  EXPECT_TRUE(desktop().world_window().isVisible());
  // With 12 pixels per cell, a 22 x 22 world gives a 270 x 289 window.
  EXPECT_EQ(desktop().world_window().size(), QSize(12 * 22 + 6, 12 * 22 + 25));
  EXPECT_EQ(main_window().pos(), QPoint(0, 0));

  main_window().close();
  const std::string written = settings_text();
  // The written text must begin with the [Init] section holding first_time=0, which is what keeps
  // the second start silent.
  EXPECT_EQ(written.rfind("[Init]\nfirst_time=0\n", 0), 0u) << written;

  // A fresh desktop reads the file the close wrote.
  desktop_.reset();
  services_.dialogs.clear();
  services_.messages.clear();
  start();
  EXPECT_TRUE(services_.dialogs.isEmpty());
  EXPECT_TRUE(services_.messages.isEmpty());
  EXPECT_EQ(sim().params.w_width, 22);
}

// The values stay as read, and Run refuses them with the same message as the
// start-up did: none of them is a value the engine itself would refuse. (Runs
// are short and quick, should one start.)
TEST_F(StartUpTest, StoredValuesThatFailACheckAreReportedKeptAsReadAndCannotStartARun) {
  struct Case {
    std::string lines;
    QString message;
  } cases[] = {
      {"w_width=200\n", "The minimum world's width is 4!"},
      {"ini_n_agents=5\n", "The minimum number of agents is 7!"},
      {"malthus_rate=10\n", "During Malthusian correction between 15% and 50% of the population must die!"},
      {"mutation=abc\n", "Please, digit a valid real number."},
      {"[pd]\nDC=3\n", "The payoff for DC must be bigger than the payoff for CC."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    // Two cycles, no delay and no sound keep any run that might start short and silent.
    write_settings("[general]\nn_cycles=2\ndelay=0\nplay_sound=0\n" + c.lines);
    services_.messages.clear();
    start();
    EXPECT_EQ(services_.messages, QStringList({c.message}));
    EXPECT_FALSE(options().isVisible());
    // The apply stopped before it showed the windows; the View menu says so.
    const Windows& w = desktop().windows();
    // The View menu's ticks must match the windows' real visibility even though the apply stopped
    // early.
    EXPECT_EQ(main_window().news_action()->isChecked(), w.news->isVisible());
    EXPECT_EQ(main_window().history_action()->isChecked(), w.history->isVisible());
    EXPECT_EQ(main_window().world_action()->isChecked(), w.world->isVisible());

    QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
    // Run refuses with the same text as the start, giving two identical messages.
    EXPECT_EQ(services_.messages, QStringList({c.message, c.message}));
    EXPECT_FALSE(sim().running);
    EXPECT_EQ(sim().last_id, 0) << "no agent was made";
    EXPECT_EQ(main_window().run_button()->text(), "Run");
    desktop_.reset();
  }
}

TEST_F(StartUpTest, AStoredValueMendedInTheOptionsLetsTheRunStart) {
  // ini_n_agents=5 is below the minimum of 7.
  write_settings("[general]\nini_n_agents=5\nn_cycles=2\ndelay=0\nplay_sound=0\n");
  start();
  QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
  // The first message comes from the start and the second from the refused Run.
  ASSERT_EQ(services_.messages.size(), 2);
  EXPECT_EQ(sim().last_id, 0);

  QTest::mouseClick(main_window().options_button(), Qt::LeftButton);
  QLineEdit* agents = options().field(OptionsField::ini_n_agents);
  // The field's page is made current and the field focused so the typed keys reach it; selectAll
  // makes "20" replace the stored 5.
  options().pages()->setCurrentWidget(options().page(OptionsPage::general_1));
  agents->setFocus();
  agents->selectAll();
  QTest::keyClicks(agents, "20");
  QTest::mouseClick(options().findChild<QPushButton*>("OKButton"), Qt::LeftButton);
  EXPECT_FALSE(options().isVisible());

  QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
  // The count is still 2, so the run added no message.
  EXPECT_EQ(services_.messages.size(), 2) << services_.messages.last().toStdString();
  EXPECT_EQ(sim().cycle, 2);
  EXPECT_GE(sim().last_id, 20);
}

TEST_F(StartUpTest, ACommaInTheStoredMutationRateIsReadAsThePoint) {
  write_settings("[general]\nmutation=0,05\n[pd]\nbold=55\n");
  start();
  EXPECT_TRUE(services_.messages.isEmpty());
  EXPECT_FLOAT_EQ(sim().run.mutation_rate, 0.05f);
  EXPECT_EQ(options().field(OptionsField::mutation)->text(), "0.05");
  // The stored bold=55 is read as 60 and shown in the list as 6, with no message.
  EXPECT_EQ(sim().params.bold, 60);
  EXPECT_EQ(options().list(OptionsList::bold)->currentText(), "6");
}

}  // namespace
}  // namespace kivra::ui::testing
