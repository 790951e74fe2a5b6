#pragma once
// A study run from the windows: the study runner (study/study_runner.h) on a
// thread of its own, whose events reach the GUI thread as queued signals.
// The runner is never made to wait for the windows: its observer copies each
// event into a queued call and returns. Its threads run at a lower priority
// than the windows, and by default one core is left to the windows.

#include <QObject>
#include <memory>
#include <thread>

#include "study/stop_request.h"
#include "study/study_runner.h"

namespace kivra::ui {

// Lowers the calling thread's priority below the windows' (nice 10); the
// threads it makes afterwards inherit it.
void lower_this_threads_priority();

class StudyRun : public QObject {
  Q_OBJECT
 public:
  StudyRun(study::StudyRunSetup setup, QObject* parent = nullptr);
  // A study still under way is stopped as Stop stops it, and waited for.
  ~StudyRun() override;

  // The threads for runs when the user leaves the choice: all cores but one.
  static int default_jobs();

  const study::StudyRunSetup& setup() const { return setup_; }
  // Starts the study (again: runs done are kept, runs stopped go on from
  // their checkpoints). Nothing happens while it is under way.
  void start();
  bool under_way() const { return thread_.joinable() && !ended_; }
  // Pause: no new run starts; the runs under way go on to their end.
  void pause();
  // Stop: the runs under way write their checkpoint at the end of their
  // cycle and stop.
  void stop();
  // Stop, and wait until the runs have written their checkpoints.
  void stop_and_wait();

 signals:
  void note(const kivra::study::StudyNote& note);
  void run_started(std::size_t run, uint32_t seed);
  void cycle_reached(std::size_t run, int32_t cycle);
  void run_finished(const kivra::study::RunFinished& run);
  void waiting(const kivra::study::LockWait& wait);
  void progress(const kivra::study::Progress& progress);
  // The runner returned (done, refused, failed or stopped).
  void ended(const kivra::study::StudyOutcome& outcome);

 private:
  void join();

  study::StudyRunSetup setup_;
  std::unique_ptr<study::StopRequest> stop_;
  std::thread thread_;
  bool ended_ = true;
};

}  // namespace kivra::ui
