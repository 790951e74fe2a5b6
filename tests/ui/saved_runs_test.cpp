// A run saved from the desktop while paused, stopped, and continued in a
// program started afresh writes the same tables as the run never stopped;
// the loaded run shows in every window; files that are no saved run of this
// folder are refused with their reason and change nothing.

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "desktop_fixture.h"
#include "ui/history_csv.h"
#include "engine/checkpoint.h"
#include "engine/cycle_driver.h"
#include "engine/detailed_table.h"
#include "engine/one_cycle_table.h"
#include "engine/run_summary.h"
#include "ui/saved_runs.h"
#include "ui/world_geometry.h"

namespace kivra::ui::testing {
namespace {

namespace fs = std::filesystem;
using kivra::testing::read_file;

const char* const kTables[] = {kDetailedTableName, kRunSummaryName, kOneCycleTableName};

struct RunCase {
  const char* what;
  const char* settings;
  int seed;
};

class SavedRuns : public DesktopTest {
 protected:
  // A small world with every table on; its tables go into the test's folder.
  void start_with(const std::string& lines, int seed) {
    write_settings("[general]\nw_width=10\nw_height=10\nini_n_agents=25\nn_cycles=60\ndelay=0\nplay_sound=0\n"
                   "save_details=1\nsave_summary=1\nsave_onecycle=1\ncycletosave=50\n" +
                   lines);
    start();
    choose_seed(seed);
    sim().output.dir = dir_.dir();
  }

  // The same settings run by the engine alone, without a stop, in a folder of its own.
  fs::path uninterrupted_run() {
    const fs::path folder = dir_.path() / "uninterrupted";
    fs::create_directories(folder);
    auto engine = make_simulation();
    engine->params = sim().params;
    engine->output = sim().output;
    engine->output.dir = folder.string();
    EXPECT_EQ(run_simulation(*engine).end, RunEnd::completed);
    return folder;
  }

  // Runs the program's run, pauses it once `cycle` is reached, saves it to
  // `file` through the Program menu and stops it there.
  void run_and_save_at(int cycle, const fs::path& file) {
    int step = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      if (step == 0 && sim().cycle >= cycle) {
        main_window().run_button_click();  // Pause
        step = 1;
      } else if (step == 1 && run_can_be_saved(sim())) {
        services_.save_answer = QString::fromStdString(file.string());
        main_window().enable_saved_run_items();
        ASSERT_TRUE(main_window().save_run_action()->isEnabled());
        main_window().save_run_action()->trigger();
        main_window().options_button_click();  // Stop
        step = 2;
        user.stop();
      }
    });
    user.start(0);
    QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
    ASSERT_EQ(step, 2) << "the run ended before it was saved";
    ASSERT_EQ(services_.messages, QStringList()) << services_.messages.join(" | ").toStdString();
    ASSERT_TRUE(fs::exists(file));
  }

  // Program ▸ Continue Saved Run… with the file chosen.
  void continue_saved_run(const fs::path& file) {
    services_.open_answer = QString::fromStdString(file.string());
    main_window().enable_saved_run_items();
    ASSERT_TRUE(main_window().continue_run_action()->isEnabled());
    main_window().continue_run_action()->trigger();
  }

  void expect_tables_equal(const fs::path& expected_folder) {
    for (const char* table : kTables)
      EXPECT_EQ(read_file(dir_.path() / table), read_file(expected_folder / table)) << table;
  }
};

class SavedRunGoesOn : public SavedRuns, public ::testing::WithParamInterface<RunCase> {};

// A program started afresh, with other settings, loads the saved run: the
// options dialog, the world, the news, the history and the seed show it as
// it stood, and Run finishes it with the tables of the run never stopped.
TEST_P(SavedRunGoesOn, InAProgramStartedAfreshToTheTablesOfTheRunNeverStopped) {
  const RunCase& c = GetParam();
  start_with(c.settings, c.seed);
  const fs::path expected = uninterrupted_run();
  const fs::path saved = dir_.path() / "evening.checkpoint";
  run_and_save_at(23, saved);
  const TSimParams params_of_run = sim().params;

  // The next morning: the program starts with the settings it saved last,
  // here others than the run's.
  desktop_.reset();
  write_settings("[general]\nw_width=30\nw_height=20\nini_n_agents=80\nn_cycles=500\ndelay=0\nplay_sound=0\n"
                 "[pd]\nDC=9\n");
  start();
  sim().output.dir = dir_.dir();
  continue_saved_run(saved);
  ASSERT_EQ(services_.messages, QStringList()) << services_.messages.join(" | ").toStdString();
  ASSERT_TRUE(saved_run_waiting(sim()));

  EXPECT_EQ(options().field(OptionsField::w_width)->text(), QString::number(params_of_run.w_width));
  EXPECT_EQ(options().field(OptionsField::n_cycles)->text(), QString::number(params_of_run.n_cycles));
  EXPECT_EQ(options().field(OptionsField::DC)->text(), QString::number(params_of_run.DC));
  EXPECT_FALSE(options().field(OptionsField::w_width)->isEnabled()) << "the saved run keeps its world's size";
  EXPECT_EQ(main_window().seed_label()->text(), QString("Seed %1").arg(c.seed));
  EXPECT_EQ(main_window().progress_bar()->value(), 500 * cycles_completed(sim()) / sim().params.n_cycles);
  NewsWindow& news = *desktop().windows().news;
  EXPECT_EQ(news.cycle_field()->text(), QString::number(sim().cycle_stats.cycle));
  EXPECT_EQ(news.agents_field()->text(), QString::number(sim().run.n_agents));
  EXPECT_GT(sim().cycle_stats.cycle, 20);
  // The history chart holds the saved samples: it differs from a blank plot.
  HistoryWindow& history = *desktop().windows().history;
  const QImage plotted = history.chart().image();
  history.clear_history_chart();
  EXPECT_NE(plotted, history.chart().image()) << "the saved history is drawn";
  history.see_history_button_click();
  // The world window shows the saved grid: an agent's cell differs from an empty one's.
  const QImage& world = desktop().world_window().picture().image();
  const int cell = desktop().world_window().cell_size();
  int agents_drawn = 0, empty_drawn = 0;
  for (int x = 1; x <= params_of_run.w_width; ++x)
    for (int y = 1; y <= params_of_run.w_height; ++y) {
      const QRgb centre = world.pixel(cell_left(cell, x) + cell / 2, cell_top(cell, y) + cell / 2);
      if (sim().world[x][y] >= kFirstSlot) agents_drawn += centre != qRgb(0, 0, 0);
      if (sim().world[x][y] == 0) empty_drawn += centre == qRgb(0, 0, 0);
    }
  int agents = 0, empty = 0;
  for (int x = 1; x <= params_of_run.w_width; ++x)
    for (int y = 1; y <= params_of_run.w_height; ++y) {
      agents += sim().world[x][y] >= kFirstSlot;
      empty += sim().world[x][y] == 0;
    }
  EXPECT_EQ(agents_drawn, agents);
  EXPECT_EQ(empty_drawn, empty);

  QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
  ASSERT_EQ(services_.messages, QStringList()) << services_.messages.join(" | ").toStdString();
  EXPECT_FALSE(saved_run_waiting(sim()));
  EXPECT_EQ(sim().cycle, params_of_run.n_cycles);
  expect_tables_equal(expected);

  // The history's data, saved after the run, holds every sample whole, also
  // those taken before the run was saved: the games did not change, so every
  // series they offer has its value in every line.
  const int samples = sim().history_len;
  const std::vector<SeriesLayout> offered(samples, series_layout(sim().params));
  EXPECT_EQ(history.samples_csv(), history_csv(std::span(sim().history + 1, samples), offered));
}

INSTANTIATE_TEST_SUITE_P(
    GameSettings, SavedRunGoesOn,
    ::testing::Values(RunCase{"both_games_with_norms_and_metanorms", "[ca]\nnorms=1\nmetanorms=1\n", 7},
                      RunCase{"collective_action_alone_with_kinship_on_a_flat_world",
                              "ca_only=1\nrecognize_rel=1\nflat=1\n[ca]\nnorms=1\n", 12},
                      RunCase{"prisoners_dilemma_alone_asexual_dying_after_reproducing",
                              "pd_only=1\nsexual=0\ndie_after_repro=1\n", 5}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.what); });

// Save Run is offered only for a paused run, Continue Saved Run only between runs.
TEST_F(SavedRuns, TheMenuOffersEachEntryOnlyWhenItCanAct) {
  start_with("", 3);
  QMenu* program = main_window().findChild<QMenu*>("ProgramMenu");
  ASSERT_TRUE(program);
  auto offered = [&](QAction* entry) {
    emit program->aboutToShow();
    return entry->isEnabled();
  };
  EXPECT_FALSE(offered(main_window().save_run_action()));
  EXPECT_TRUE(offered(main_window().continue_run_action()));
  bool seen_running = false, seen_paused = false;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (!seen_running && sim().cycle >= 5) {
      EXPECT_FALSE(offered(main_window().save_run_action())) << "running";
      EXPECT_FALSE(offered(main_window().continue_run_action())) << "running";
      seen_running = true;
      main_window().run_button_click();  // Pause
    } else if (seen_running && !seen_paused && run_can_be_saved(sim())) {
      EXPECT_TRUE(offered(main_window().save_run_action())) << "paused";
      EXPECT_FALSE(offered(main_window().continue_run_action())) << "paused";
      seen_paused = true;
      main_window().run_button_click();  // Resume
      user.stop();
    }
  });
  user.start(0);
  QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
  EXPECT_TRUE(seen_paused);
  EXPECT_FALSE(offered(main_window().save_run_action()));
  EXPECT_TRUE(offered(main_window().continue_run_action()));
}

// A file that is not a saved run of this folder is refused with a message
// that names it and says why; the world, the history and the tables stay as
// they were, and Run starts a new run.
TEST_F(SavedRuns, AFileThatCannotBeContinuedIsRefusedAndChangesNothing) {
  start_with("", 9);
  const fs::path saved = dir_.path() / "run.checkpoint";
  run_and_save_at(30, saved);
  const std::string good = read_file(saved);

  std::string damaged = good;
  damaged[damaged.size() / 2] ^= 0x20;
  std::string other_format = good;
  other_format[16] = 7;  // the format version follows the magic text
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* said;  // a word the message must hold
  } const cases[] = {
      {"damaged", [&](const fs::path& p) { std::ofstream(p, std::ios::binary) << damaged; }, "damaged"},
      {"settings, not a run", [&](const fs::path& p) { std::ofstream(p) << "[general]\nw_width=10\n"; },
       "not a Kivra checkpoint"},
      {"another format", [&](const fs::path& p) { std::ofstream(p, std::ios::binary) << other_format; }, "format"},
      {"missing", [](const fs::path& p) { fs::remove(p); }, ""},
      {"of a folder whose table is gone", [&](const fs::path& p) {
         std::ofstream(p, std::ios::binary) << good;
         fs::remove(dir_.path() / kDetailedTableName);
       }, "run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = dir_.path() / "offered.checkpoint";
    c.make(file);
    std::vector<int32_t> world_before(&sim().world[0][0], &sim().world[0][0] + sizeof sim().world / sizeof(int32_t));
    const int cycle_before = sim().cycle, history_before = sim().history_len;
    const std::string table_before = read_file(dir_.path() / kDetailedTableName);
    services_.messages.clear();
    continue_saved_run(file);
    ASSERT_EQ(services_.messages.size(), 1);
    EXPECT_TRUE(services_.messages[0].contains(QString::fromStdString(file.string()))) << services_.messages[0].toStdString();
    EXPECT_TRUE(services_.messages[0].contains(c.said)) << services_.messages[0].toStdString();
    EXPECT_FALSE(saved_run_waiting(sim()));
    EXPECT_EQ(std::memcmp(world_before.data(), sim().world, sizeof sim().world), 0);
    EXPECT_EQ(sim().cycle, cycle_before);
    EXPECT_EQ(sim().history_len, history_before);
    EXPECT_EQ(read_file(dir_.path() / kDetailedTableName), table_before);
  }
}

// Clearing the world drops the loaded run: Run then starts a new run from
// cycle 0, the same as the run of that seed on an empty world.
TEST_F(SavedRuns, ClearingTheWorldDropsTheLoadedRunAndRunStartsANewOne) {
  start_with("", 21);
  const fs::path expected = uninterrupted_run();
  const fs::path saved = dir_.path() / "run.checkpoint";
  run_and_save_at(30, saved);
  continue_saved_run(saved);
  ASSERT_TRUE(saved_run_waiting(sim()));
  main_window().new_agent_button_click();  // "Clear" between runs
  EXPECT_FALSE(saved_run_waiting(sim()));
  main_window().options_menu_click();  // the dialog shows the size free again
  EXPECT_TRUE(options().field(OptionsField::w_width)->isEnabled());
  options().hide();
  QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
  ASSERT_EQ(services_.messages, QStringList()) << services_.messages.join(" | ").toStdString();
  expect_tables_equal(expected);
}

// A saved run loaded over one that still waits replaces it, table file
// included: Run goes on with the last one loaded.
TEST_F(SavedRuns, ARunLoadedOverAWaitingOneReplacesIt) {
  start_with("", 33);
  const fs::path expected = uninterrupted_run();
  const fs::path early = dir_.path() / "early.checkpoint", late = dir_.path() / "late.checkpoint";
  run_and_save_at(15, early);
  continue_saved_run(early);
  run_and_save_at(40, late);
  continue_saved_run(early);
  continue_saved_run(late);
  ASSERT_EQ(services_.messages, QStringList()) << services_.messages.join(" | ").toStdString();
  EXPECT_GE(sim().cycle, 40);
  QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
  ASSERT_EQ(services_.messages, QStringList()) << services_.messages.join(" | ").toStdString();
  expect_tables_equal(expected);
}

}  // namespace
}  // namespace kivra::ui::testing
