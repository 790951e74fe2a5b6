// Quitting with a run under way asks first and offers to save the run;
// without one, the program closes at once.

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "desktop_fixture.h"
#include "engine/checkpoint.h"
#include "ui/saved_runs.h"

namespace kivra::ui::testing {
namespace {

class Quitting : public DesktopTest {
 protected:
  void start_small() {
    write_settings("[general]\nw_width=10\nw_height=10\nini_n_agents=30\nn_cycles=100000\ndelay=0\nplay_sound=0\n");
    start();
    sim().output.dir = dir_.dir();
  }
};

TEST_F(Quitting, ARunUnderWayIsNotEndedWithoutAWord) {
  const std::filesystem::path saved = dir_ / "before-quitting.checkpoint";
  struct Case {
    const char* what;
    QList<int> answers;  // Save Run…, Quit, Cancel
    bool ends;
  } cases[] = {
      {"Cancel: the run goes on as it was", {2}, false},
      {"Quit", {1}, true},
      {"Save Run…, then quit", {0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop_.reset();
    services_ = {};
    start_small();
    services_.answers = c.answers;
    services_.save_answer = QString::fromStdString(saved.string());
    QSignalSpy ends(&main_window(), &MainWindow::program_ends);
    int cycle_asked = 0;
    DuringRun steps(sim());
    steps.then([&] {
      cycle_asked = sim().cycle;
      main_window().close();
    });
    steps.arm();
    // Once answered Cancel: nothing ended, the run is not paused, and goes on.
    QTimer after_cancel;
    QObject::connect(&after_cancel, &QTimer::timeout, [&] {
      if (c.ends || services_.questions.isEmpty()) return;
      after_cancel.stop();
      EXPECT_TRUE(sim().running);
      EXPECT_FALSE(sim().paused);
      EXPECT_EQ(ends.count(), 0);
      sim().stop_requested = true;
    });
    after_cancel.start(50);
    QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
    ASSERT_EQ(services_.questions.size(), 1);
    EXPECT_TRUE(services_.questions[0].contains("A run is under way")) << services_.questions[0].toStdString();
    EXPECT_EQ(services_.question_choices[0], QStringList({"Save Run…", "Quit", "Cancel"}));
    EXPECT_EQ(ends.count(), c.ends ? 1 : 0);
    EXPECT_GT(cycle_asked, 0);
    if (c.answers == QList<int>{0}) {
      // The run as it stood when the user quit goes on in another program.
      auto later = make_simulation();
      EXPECT_TRUE(load_checkpoint(*later, saved.string()).loaded());
      EXPECT_GE(later->cycle, 1);
    }
  }
}

TEST_F(Quitting, WithoutARunTheProgramClosesAtOnce) {
  start_small();
  QSignalSpy ends(&main_window(), &MainWindow::program_ends);
  main_window().close();
  EXPECT_EQ(ends.count(), 1);
  EXPECT_TRUE(services_.questions.isEmpty());
}

}  // namespace
}  // namespace kivra::ui::testing
