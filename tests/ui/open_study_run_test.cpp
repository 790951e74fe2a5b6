// kivra --open-run STUDY/run_NNNN [--cycle C]: the run replayed from what its
// study's folder records, to cycle C, waits in the windows; its detailed table
// is the study run's first C rows byte for byte, Run goes on to the study
// run's whole table, and the study's folder is never written into.

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <sstream>

#include "app/batch/batch_main.h"
#include "desktop_fixture.h"
#include "engine/cycle_driver.h"
#include "ui/saved_runs.h"

namespace kivra::ui::testing {
namespace {

namespace fs = std::filesystem;
using kivra::testing::read_file;
using kivra::testing::write_file;

// The first `lines` lines of `text`.
std::string first_lines(const std::string& text, std::size_t lines) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < lines && end != std::string::npos; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

class OpenStudyRunTest : public DesktopTest {
 protected:
  void SetUp() override {
    write_settings("[general]\ndelay=0\nplay_sound=0\n");
    start();
    write_file(dir_ / "s.kivrastudy",
               "[study]\nreplicates = 2\nfirst_seed = 5\ncycles = 60\n[sweep]\npd.DC = 5,7\n[settings]\n"
               "general.w_width = 12\ngeneral.w_height = 12\ngeneral.ini_n_agents = 40\ngeneral.save_details = 1\n");
    std::ostringstream said, err;
    batch::BatchEnvironment env;
    env.default_settings = dir_ / "absent.ini";
    ASSERT_EQ(batch::batch_main({"--study", (dir_ / "s.kivrastudy").string(), "--out", study_.string(), "--jobs", "1"},
                                said, err, env),
              0)
        << err.str();
    study_table_ = read_file(study_ / "run_0002" / "kivradet.dat");
    header_lines_ = static_cast<std::size_t>(std::count(study_table_.begin(), study_table_.end(), '\n')) - 60;
  }
  QString open(std::optional<int32_t> cycle, const fs::path& out) {
    return open_study_run(sim(), desktop_->windows(), services_, QString::fromStdString((study_ / "run_0002").string()),
                          cycle, QString::fromStdString(out.string()));
  }

  fs::path study_ = dir_ / "study";
  std::string study_table_;
  std::size_t header_lines_ = 0;
};

TEST_F(OpenStudyRunTest, TheReplayIsTheStudyRunsFirstRowsAndRunGoesOnToItsEnd) {
  ASSERT_GT(header_lines_, 0u);
  for (const std::optional<int32_t> cycle : {std::optional<int32_t>(25), std::optional<int32_t>()}) {
    const fs::path out = dir_ / ("replay_" + std::to_string(cycle.value_or(0)));
    ASSERT_EQ(open(cycle, out), QString::fromStdString(out.string())) << services_.messages.join(" | ").toStdString();
    const int32_t c = cycle.value_or(60);
    EXPECT_EQ(read_file(out / "kivradet.dat"), first_lines(study_table_, header_lines_ + static_cast<std::size_t>(c)))
        << "cycle " << c;
    EXPECT_TRUE(saved_run_waiting(sim()));
    EXPECT_EQ(cycles_completed(sim()), c);
    EXPECT_EQ(sim().run.seed, 7);  // the study's first seed, 5, plus the run's index
  }
  // From cycle 25, Run goes on to the study run's whole table, at the pace
  // the user had (no delay), not the study's recorded 300 ms.
  ASSERT_FALSE(open(25, dir_ / "replay_again").isEmpty());
  EXPECT_EQ(sim().params.delay, 0);
  bool too_long = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    too_long = true;
    request_stop(sim());
  });
  watchdog.start(60000);
  QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
  watchdog.stop();
  ASSERT_FALSE(too_long) << "Run on the replay did not end within a minute";
  ASSERT_FALSE(sim().running);
  EXPECT_TRUE(read_file(dir_ / "replay_again" / "kivradet.dat") == study_table_);
}

// The program can be closed while the replayed run goes on: it asks as for
// any run, and Quit ends it.
TEST_F(OpenStudyRunTest, TheProgramClosesWhileTheReplayedRunGoesOn) {
  ASSERT_FALSE(open(10, dir_ / "replay").isEmpty());
  services_.answers = {1};  // Save Run…, Quit, Cancel
  QSignalSpy ends(&main_window(), &MainWindow::program_ends);
  int32_t cycle_closed = 0;
  DuringRun steps(sim());
  steps.then([&] {
    cycle_closed = sim().cycle;
    main_window().close();
  });
  steps.arm();  // a last-resort stop after 30 s
  QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
  EXPECT_FALSE(sim().running);
  EXPECT_EQ(ends.count(), 1);
  EXPECT_GT(cycle_closed, 10);
  EXPECT_LT(cycle_closed, 60);
}

TEST_F(OpenStudyRunTest, ARefusalNamesWhyAndWritesNothing) {
  struct Case {
    fs::path run;
    std::optional<int32_t> cycle;
    fs::path out;
    const char* said;
  };
  const Case cases[] = {
      {study_ / "run_0002", 10, study_ / "replay", "lies inside the study's folder"},
      {study_ / "run_0002", 61, dir_ / "r1", "--cycle 61: the run has cycles 1 to 60"},
      {study_ / "run_0009", 10, dir_ / "r2", "the study has 4 runs"},
      {dir_ / "run_0001", 10, dir_ / "r3", "holds no study"},
  };
  for (const Case& c : cases) {
    services_.messages.clear();
    EXPECT_TRUE(open_study_run(sim(), desktop_->windows(), services_, QString::fromStdString(c.run.string()), c.cycle,
                               QString::fromStdString(c.out.string()))
                    .isEmpty());
    ASSERT_EQ(services_.messages.size(), 1) << c.said;
    EXPECT_TRUE(services_.messages[0].contains(c.said)) << services_.messages[0].toStdString();
  }
  EXPECT_FALSE(fs::exists(study_ / "replay"));
  EXPECT_FALSE(saved_run_waiting(sim()));
}

}  // namespace
}  // namespace kivra::ui::testing
