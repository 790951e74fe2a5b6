// The windows during a study: a study file run from the study window, as
// Run Study… runs it (the runner on its threads, their events queued to the
// window), while a 10 ms timer on the windows' thread measures how late it
// comes, which is how long the event loop was kept from the user. Prints the
// longest block while runs were under way and at the end (from the last run
// done until the report the window writes at the study's end is written, by
// the program started again with --write-report), and the study's wall time
// and runs per second to the runner's end (the runs and the collection of
// their summary, as kivra-batch does them).
//
//   kivra-study-window-bench STUDY.kivrastudy OUT_FOLDER JOBS
//   kivra-study-window-bench --open-folder STUDY_FOLDER
//
// The second opens a study's folder as Open Study Folder… opens it, and
// prints how long the call kept the windows, the longest block of the event
// loop from the call until the window says where the folder stands, and the
// time until it does.
//
// It needs a window system: QT_QPA_PLATFORM=offscreen, or an X server.
// bench/study_window_bench.sh runs it interleaved with kivra-batch.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <QMenuBar>
#include <memory>

#include "engine/simulation.h"
#include "study/run_preparation.h"
#include "study/study_file.h"
#include "ui/desktop_services.h"
#include "ui/study_menu.h"
#include "ui/study_run.h"
#include "ui/study_window.h"

namespace {

// Nothing waits on a box and no browser opens: messages go to standard error.
class QuietServices : public kivra::ui::DesktopServices {
 public:
  void show_message(QWidget*, const QString& text, const QWidget*) override {
    std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
  }
  int exec_modal(QDialog&) override { return 1; }
  void open_url(const QUrl&) override {}
  QString program_file() const override { return KIVRA_PROGRAM; }
};

// A 10 ms timer on the windows' thread: how late each tick comes is how long
// the event loop was kept from the user. Each lateness goes to `late`.
class BlockMeter {
 public:
  explicit BlockMeter(std::function<void(qint64 late_ns)> late) : late_(std::move(late)) {
    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(10);
    QObject::connect(&tick_, &QTimer::timeout, [this] { measure(); });
  }
  void start() {
    clock_.start();
    last_tick_ = 0;
    tick_.start();
  }
  // Since the last tick, as a tick would.
  void measure() {
    const qint64 now = clock_.nsecsElapsed();
    late_(std::max<qint64>(0, now - last_tick_ - kTickNs));
    last_tick_ = now;
  }
  qint64 elapsed_ns() const { return clock_.nsecsElapsed(); }

 private:
  static constexpr qint64 kTickNs = 10'000'000;
  std::function<void(qint64)> late_;
  QElapsedTimer clock_;
  QTimer tick_;
  qint64 last_tick_ = 0;
};

// Open Study Folder… on `folder`, from the call to the window's account of
// where the folder stands.
int open_folder(QApplication& app, const QString& folder) {
  QuietServices services;
  QWidget main_window;
  QMenuBar bar(&main_window);
  const auto sim = std::make_unique<kivra::Simulation>();
  kivra::ui::StudyMenu menu(&bar, *sim, services, &main_window);
  // The program's windows are up before the user opens a folder: their first
  // painting is no part of opening it.
  main_window.show();
  QElapsedTimer settling;
  settling.start();
  while (settling.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 50);
  qint64 longest = 0;
  BlockMeter meter([&](qint64 late) { longest = std::max(longest, late); });
  // The window has said where the folder stands once it counts the runs done.
  const auto standing_told = [&] {
    const kivra::ui::StudyWindow* window = menu.study_window();
    return window && window->message_label()->text().contains(" done in this folder");
  };
  QTimer watch;
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (standing_told()) app.quit();
  });
  meter.start();
  menu.open_study_folder(folder);
  const qint64 call_ns = meter.elapsed_ns();
  meter.measure();
  if (!menu.study_window()) {
    std::fprintf(stderr, "the folder was not opened\n");
    return 1;
  }
  if (!standing_told()) {
    watch.start();
    app.exec();
  }
  meter.measure();
  const qint64 told_ns = meter.elapsed_ns();
  std::printf("runs %zu runs_done %zu call_ms %.1f longest_block_ms %.1f seconds_to_standing %.3f\n",
              menu.study_window()->total_runs(), menu.study_window()->runs_done(), static_cast<double>(call_ns) / 1e6,
              static_cast<double>(longest) / 1e6, static_cast<double>(told_ns) / 1e9);
  std::fprintf(stderr, "%s\n", menu.study_window()->message_label()->text().toLocal8Bit().constData());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "--open-folder") return open_folder(app, QString::fromLocal8Bit(argv[2]));
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: kivra-study-window-bench STUDY.kivrastudy OUT_FOLDER JOBS\n"
                 "       kivra-study-window-bench --open-folder STUDY_FOLDER\n");
    return 2;
  }
  namespace study = kivra::study;
  const study::ReadStudy read = study::read_study_file(argv[1]);
  if (!read.study) {
    std::fprintf(stderr, "%s\n", read.refusal.c_str());
    return 2;
  }
  study::RunnableStudy runnable = study::runnable_study(*read.study, argv[1]);
  study::StudyRunSetup setup;
  setup.study = std::move(runnable.study);
  setup.settings = study::settings_source(runnable.settings_file, {});
  setup.out = argv[2];
  setup.jobs = std::atoi(argv[3]);

  QuietServices services;  // its program_file is the built kivra
  kivra::ui::StudyWindow window("bench", setup, services);
  window.show();

  qint64 worst_running = 0, worst_at_end = 0, ended_at = 0, report_at = 0, runs_ended_at = 0;
  bool runs_done = false, study_done = false, report_written = false;
  BlockMeter meter([&](qint64 late) {
    // A block the last run's end was part of counts at the end.
    if (!runs_done && window.total_runs() > 0 && window.runs_done() == window.total_runs()) runs_done = true;
    qint64& worst = runs_done ? worst_at_end : worst_running;
    worst = std::max(worst, late);
  });
  std::size_t finished = 0;
  QObject::connect(window.findChild<kivra::ui::StudyRun*>(), &kivra::ui::StudyRun::run_finished, [&] {
    if (++finished == window.total_runs()) runs_ended_at = meter.elapsed_ns();
  });
  QObject::connect(&window, &kivra::ui::StudyWindow::study_ended, [&](const study::StudyOutcome& outcome) {
    ended_at = meter.elapsed_ns();
    study_done = outcome.result == study::StudyOutcome::Result::done;
    if (!study_done) app.quit();  // no report follows
  });
  QObject::connect(&window, &kivra::ui::StudyWindow::report_finished, [&](bool written) {
    meter.measure();
    report_at = meter.elapsed_ns();
    report_written = written;
    app.quit();
  });
  meter.start();
  window.start();
  app.exec();
  if (!study_done || !report_written) {
    std::fprintf(stderr, "the study did not end done with its report: %s\n",
                 window.message_label()->text().toLocal8Bit().constData());
    return 1;
  }
  const double seconds = static_cast<double>(ended_at) / 1e9;
  std::printf("runs %zu seconds %.3f runs_per_second %.3f seconds_to_last_run %.3f seconds_with_report %.3f "
              "longest_block_during_runs_ms %.1f longest_block_at_end_ms %.1f\n",
              window.total_runs(), seconds, static_cast<double>(window.total_runs()) / seconds,
              static_cast<double>(runs_ended_at) / 1e9, static_cast<double>(report_at) / 1e9,
              static_cast<double>(worst_running) / 1e6, static_cast<double>(worst_at_end) / 1e6);
  return 0;
}
