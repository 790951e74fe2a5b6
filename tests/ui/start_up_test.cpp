#include <QComboBox>
#include <QLineEdit>

#include "desktop_fixture.h"

namespace kivra::ui::testing {
namespace {

class StartUpTest : public DesktopTest {};

TEST_F(StartUpTest, FirstStartShowsTheAboutBoxAndTheF1HintAndASecondStartDoesNot) {
  ASSERT_TRUE(settings_text().empty());
  start();
  EXPECT_EQ(services_.dialogs, QStringList({"AboutBox"}));
  EXPECT_EQ(services_.messages, QStringList({kFirstTimeMessage}));
  const TSimParams& p = sim().params;
  EXPECT_EQ(p.w_width, 22);
  EXPECT_EQ(p.w_height, 22);
  EXPECT_EQ(p.ini_n_agents, 100);
  EXPECT_EQ(p.n_agents, 100);
  EXPECT_EQ(p.delay, 300);
  EXPECT_EQ(p.n_cycles, 1200);
  EXPECT_EQ(p.malthus_limit, 242);
  EXPECT_TRUE(p.show_bold_veng);
  EXPECT_EQ(options().list(OptionsList::delay)->currentText(), "300");
  EXPECT_FALSE(options().isVisible());
  EXPECT_TRUE(desktop().world_form().isVisible());
  EXPECT_EQ(desktop().world_form().size(), QSize(12 * 22 + 6, 12 * 22 + 25));
  EXPECT_EQ(main_form().pos(), QPoint(0, 0));

  main_form().close();
  const std::string written = settings_text();
  EXPECT_EQ(written.rfind("[Init]\nfirst_time=0\n", 0), 0u) << written;

  desktop_.reset();
  services_.dialogs.clear();
  services_.messages.clear();
  start();
  EXPECT_TRUE(services_.dialogs.isEmpty());
  EXPECT_TRUE(services_.messages.isEmpty());
  EXPECT_EQ(sim().params.w_width, 22);
}

TEST_F(StartUpTest, StoredValuesThatFailACheckAreReportedAndKeptAsRead) {
  struct Case {
    std::string lines;
    QString message;
  } cases[] = {
      {"[general]\nw_width=200\n", "The minimum world's width is 4!"},
      {"[general]\nini_n_agents=5\n", "The minimum number of agents is 7!"},
  };
  for (const Case& c : cases) {
    write_settings(c.lines);
    services_.messages.clear();
    start();
    EXPECT_EQ(services_.messages, QStringList({c.message}));
    EXPECT_FALSE(options().isVisible());
    desktop_.reset();
  }
}

TEST_F(StartUpTest, ACommaInTheStoredMutationRateIsReadAsThePoint) {
  write_settings("[general]\nmutation=0,05\n[pd]\nbold=55\n");
  start();
  EXPECT_TRUE(services_.messages.isEmpty());
  EXPECT_FLOAT_EQ(sim().params.mutation_rate, 0.05f);
  EXPECT_EQ(options().field(OptionsField::mutation)->text(), "0.05");
  EXPECT_EQ(sim().params.bold, 60);
  EXPECT_EQ(options().list(OptionsList::bold)->currentText(), "6");
}

}  // namespace
}  // namespace kivra::ui::testing
