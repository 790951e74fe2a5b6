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
#include <string>

#include "study/run_preparation.h"
#include "study/study_file.h"
#include "ui/desktop_services.h"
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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: kivra-study-window-bench STUDY.kivrastudy OUT_FOLDER JOBS\n");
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

  constexpr qint64 kTickNs = 10'000'000;
  QElapsedTimer clock;
  qint64 last_tick = 0, worst_running = 0, worst_at_end = 0, ended_at = 0, report_at = 0, runs_ended_at = 0;
  bool runs_done = false, study_done = false, report_written = false;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(10);
  auto measure_block = [&] {
    const qint64 now = clock.nsecsElapsed();
    const qint64 late = std::max<qint64>(0, now - last_tick - kTickNs);
    last_tick = now;
    // A block the last run's end was part of counts at the end.
    if (!runs_done && window.total_runs() > 0 && window.runs_done() == window.total_runs()) runs_done = true;
    (runs_done ? worst_at_end : worst_running) = std::max(runs_done ? worst_at_end : worst_running, late);
  };
  QObject::connect(&tick, &QTimer::timeout, measure_block);
  std::size_t finished = 0;
  QObject::connect(window.findChild<kivra::ui::StudyRun*>(), &kivra::ui::StudyRun::run_finished, [&] {
    if (++finished == window.total_runs()) runs_ended_at = clock.nsecsElapsed();
  });
  QObject::connect(&window, &kivra::ui::StudyWindow::study_ended, [&](const study::StudyOutcome& outcome) {
    ended_at = clock.nsecsElapsed();
    study_done = outcome.result == study::StudyOutcome::Result::done;
    if (!study_done) app.quit();  // no report follows
  });
  QObject::connect(&window, &kivra::ui::StudyWindow::report_finished, [&](bool written) {
    measure_block();  // since the last tick, as a tick would
    report_at = clock.nsecsElapsed();
    report_written = written;
    app.quit();
  });
  clock.start();
  tick.start();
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
