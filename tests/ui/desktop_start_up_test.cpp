/*
 * Starts the desktop program against a settings file in the fixture's temporary folder and checks
 * what a user meets first: the about box and the F1 hint on a first start, defaults in place of
 * stored values that fail their checks, and a mutation rate stored with a decimal comma. A second
 * start needs desktop_.reset() and cleared records first, because services_ keeps what the first
 * start recorded.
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
  // No settings file can be read yet, so the start below is a first start.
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
  // The world window's size follows the 22-cell world: 12 * 22 + 6 = 270 wide and 12 * 22 + 25 =
  // 289 high.
  EXPECT_EQ(desktop().world_window().size(), QSize(12 * 22 + 6, 12 * 22 + 25));
  EXPECT_EQ(main_window().pos(), QPoint(0, 0));

  main_window().close();
  const std::string written = settings_text();
  // Closing the main window writes the settings, and the text must begin with the first_time=0
  // section that makes the next start not a first one.
  EXPECT_EQ(written.rfind("[Init]\nfirst_time=0\n", 0), 0u) << written;

  desktop_.reset();
  services_.dialogs.clear();
  services_.messages.clear();
  start();
  EXPECT_TRUE(services_.dialogs.isEmpty());
  EXPECT_TRUE(services_.messages.isEmpty());
  EXPECT_EQ(sim().params.w_width, 22);
}

// A stored value that a check refuses gives way to its key's default, with
// a word (told_to_the_user_test.cpp); the program then starts whole and Run
// starts a run. (Runs are short and quick.)
TEST_F(StartUpTest, StoredValuesThatFailACheckGiveWayToTheirDefaultsAndRunStarts) {
  struct Case {
    std::string lines;
    const char* key;
  } cases[] = {
      {"w_width=200\n", "general/w_width=-56"},
      {"ini_n_agents=5\n", "general/ini_n_agents=5"},
      {"malthus_rate=10\n", "general/malthus_rate=10"},
      {"mutation=abc\n", "general/mutation=abc"},
      {"[pd]\nDC=3\n", "pd/DC=3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    // Two cycles with no delay and no sound keep each run short; each case's lines come after
    // these, under [general] unless they open their own section.
    write_settings("[general]\nn_cycles=2\ndelay=0\nplay_sound=0\n" + c.lines);
    services_.messages.clear();
    start();
    ASSERT_EQ(services_.messages.size(), 1);
    // For w_width=200 the message carries general/w_width=-56, not the stored 200.
    EXPECT_TRUE(services_.messages[0].contains(c.key)) << services_.messages[0].toStdString();
    EXPECT_FALSE(options().isVisible());
    const Windows& w = desktop().windows();
    EXPECT_TRUE(w.news->isVisible());
    EXPECT_TRUE(w.history->isVisible());
    EXPECT_TRUE(main_window().news_action()->isChecked());

    QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
    // Run adds no second message, and cycle 2 shows that both cycles of n_cycles=2 ran.
    EXPECT_EQ(services_.messages.size(), 1) << services_.messages.last().toStdString();
    EXPECT_EQ(sim().cycle, 2);
    desktop_.reset();
  }
}

TEST_F(StartUpTest, ACommaInTheStoredMutationRateIsReadAsThePoint) {
  write_settings("[general]\nmutation=0,05\n[pd]\nbold=55\n");
  start();
  // The same rate written with a comma is no change; the trait is one.
  ASSERT_EQ(services_.messages.size(), 1);
  EXPECT_FALSE(services_.messages[0].contains("mutation")) << services_.messages[0].toStdString();
  EXPECT_TRUE(services_.messages[0].contains("pd/bold is 55")) << services_.messages[0].toStdString();
  EXPECT_FLOAT_EQ(sim().run.mutation_rate, 0.05f);
  EXPECT_EQ(options().field(OptionsField::mutation)->text(), "0.05");
  // The stored bold=55 is reported as it stands, but the run takes 60, which the list shows as 6.
  EXPECT_EQ(sim().params.bold, 60);
  EXPECT_EQ(options().list(OptionsList::bold)->currentText(), "6");
}

}  // namespace
}  // namespace kivra::ui::testing
