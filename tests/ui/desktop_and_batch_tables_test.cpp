// The same settings and seed give the same tables, byte for byte, whether the
// run goes through the desktop's Run button, with the windows drawing it, or
// through kivra-batch, as the README promises.

#include <QProcess>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch/batch_main.h"
#include "desktop_fixture.h"

namespace kivra::ui::testing {
namespace {

namespace fs = std::filesystem;

using kivra::testing::read_file;

struct Case {
  const char* what;
  const char* settings;  // the lines of the settings file besides the tables
  int seed;
};

class DesktopAndBatchTables : public DesktopTest, public ::testing::WithParamInterface<Case> {};

TEST_P(DesktopAndBatchTables, TheSameSettingsAndSeedWriteTheSameTables) {
  const Case& c = GetParam();
  write_settings(std::string("[general]\nn_cycles=120\ndelay=0\nplay_sound=0\nsave_details=1\nsave_summary=1\n"
                             "save_onecycle=1\ncycletosave=40\n") +
                 c.settings);
  const fs::path& dir = dir_.path();

  start();
  choose_seed(c.seed);
  sim().output.dir = (dir / "desktop").string();
  fs::create_directories(sim().output.dir);
  QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
  ASSERT_FALSE(sim().running);
  ASSERT_EQ(services_.messages, QStringList()) << services_.messages.join(" | ").toStdString();

  std::ostringstream said, err;
  batch::BatchEnvironment env;
  env.default_settings = dir / "absent.ini";
  ASSERT_EQ(batch::batch_main({"--settings", settings_path().string(), "--seed", std::to_string(c.seed), "--out",
                               (dir / "batch").string()},
                              said, err, env),
            0)
      << err.str();

  for (const char* table : {"kivradet.dat", "kivramr.dat", "kivracyc.dat"}) {
    const std::string desktop = read_file(dir / "desktop" / table);
    ASSERT_FALSE(desktop.empty()) << table;
    EXPECT_TRUE(desktop == read_file(dir / "batch" / table)) << table << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DesktopAndBatchTables,
    ::testing::Values(
        // Both games on the default world, drawn in the world view as the
        // desktop's run goes.
        Case{"both_games_shown", "show_world=1\nrecognize_rel=1\nwealth_to_rel=30\n[pd]\nDC=6\n", 7},
        // Only the Collective Action game, agents dying right after
        // reproducing, the world drawn once a cycle: the runs that used to
        // change settings as they started.
        Case{"collective_action_once_a_cycle",
             "show_world=1\nonce_a_cycle=1\nca_only=1\ndie_after_repro=1\nsexual=0\nmutation=0.05\n", 11}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

// Under a German locale both programs write commas, and the same ones: the
// desktop, whose toolkit has a locale of its own, decides the separator by
// the rule kivra-batch follows.
TEST_F(DesktopTest, UnderAGermanLocaleTheDesktopAndKivraBatchWriteTheSameTables) {
  const fs::path& dir = dir_.path();
  const GermanLocale german(dir / "locales");
  if (!german.ready()) GTEST_SKIP() << "localedef cannot compile de_DE here";

  write_settings("[general]\nn_cycles=120\ndelay=0\nplay_sound=0\nsave_details=1\nsave_summary=1\n"
                 "save_onecycle=1\ncycletosave=40\nmutation=0.05\n[pd]\nDC=6\n");
  start();
  choose_seed(5);
  sim().output.dir = (dir / "desktop").string();
  fs::create_directories(sim().output.dir);
  QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
  ASSERT_FALSE(sim().running);
  ASSERT_EQ(services_.messages, QStringList()) << services_.messages.join(" | ").toStdString();

  QProcess batch;  // the program itself, which takes the locale from the environment
  batch.start(KIVRA_BATCH_PROGRAM, {"--settings", QString::fromStdString(settings_path().string()), "--seed", "5",
                                    "--out", QString::fromStdString((dir / "batch").string())});
  ASSERT_TRUE(batch.waitForFinished(120000));
  ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();

  // The summary's mutation rate, three decimals with the German comma.
  const std::vector<std::string> fields = [&] {
    std::vector<std::string> f;
    std::istringstream summary(read_file(dir / "desktop" / "kivramr.dat"));
    std::string line;
    std::getline(summary, line);
    std::getline(summary, line);
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, '\t');) f.push_back(field);
    return f;
  }();
  ASSERT_GT(fields.size(), 19u);
  EXPECT_EQ(fields[19], "0,050");
  for (const char* table : {"kivradet.dat", "kivramr.dat", "kivracyc.dat"}) {
    const std::string desktop = read_file(dir / "desktop" / table);
    ASSERT_FALSE(desktop.empty()) << table;
    EXPECT_TRUE(desktop == read_file(dir / "batch" / table)) << table << " differs";
  }
}

}  // namespace
}  // namespace kivra::ui::testing
