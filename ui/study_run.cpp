#include "ui/study_run.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace kivra::ui {

// Linux gives each thread its own nice value, and threads inherit it from
// the thread that makes them: the runner's workers start from this one.
void lower_this_threads_priority() {
  constexpr int kStudyNice = 10;
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kStudyNice);
}

namespace {

// Copies each event into a call queued to `target`'s thread and returns.
// A run that failed stops the study here, on the runner's thread, before
// the thread takes another run.
class QueuedObserver : public study::StudyObserver {
 public:
  QueuedObserver(StudyRun* target, study::StopRequest& stop) : target_(target), stop_(stop) {}
  void note(const study::StudyNote& n) override {
    QMetaObject::invokeMethod(target_, [t = target_, n] { emit t->note(n); }, Qt::QueuedConnection);
  }
  void run_started(const study::RunStarted& r) override {
    QMetaObject::invokeMethod(target_, [t = target_, r] { emit t->run_started(r.run, r.seed); }, Qt::QueuedConnection);
  }
  void cycle_reached(const study::CycleReached& c) override {
    QMetaObject::invokeMethod(target_, [t = target_, c] { emit t->cycle_reached(c.run, c.cycle); },
                              Qt::QueuedConnection);
  }
  void run_finished(const study::RunFinished& r) override {
    if (r.result == study::RunFinished::Result::failed)
      stop_.request(study::StopKind::stop_with_checkpoint, "a run that failed");
    QMetaObject::invokeMethod(target_, [t = target_, r] { emit t->run_finished(r); }, Qt::QueuedConnection);
  }
  void waiting(const study::LockWait& w) override {
    QMetaObject::invokeMethod(target_, [t = target_, w] { emit t->waiting(w); }, Qt::QueuedConnection);
  }
  void progress(const study::Progress& p) override {
    QMetaObject::invokeMethod(target_, [t = target_, p] { emit t->progress(p); }, Qt::QueuedConnection);
  }

 private:
  StudyRun* target_;
  study::StopRequest& stop_;
};

}  // namespace

StudyRun::StudyRun(study::StudyRunSetup setup, QObject* parent) : QObject(parent), setup_(std::move(setup)) {}

StudyRun::~StudyRun() { stop_and_wait(); }

int StudyRun::default_jobs() {
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1);
}

void StudyRun::join() {
  if (thread_.joinable()) thread_.join();
}

void StudyRun::start() {
  if (under_way()) return;
  join();
  // A request is never weakened: each start has a new one.
  stop_ = std::make_unique<study::StopRequest>();
  ended_ = false;
  thread_ = std::thread([this, stop = stop_.get()] {
    lower_this_threads_priority();
    QueuedObserver observer(this, *stop);
    const study::StudyOutcome outcome = study::run_study(setup_, observer, *stop);
    QMetaObject::invokeMethod(
        this,
        [this, outcome] {
          ended_ = true;
          emit ended(outcome);
        },
        Qt::QueuedConnection);
  });
}

void StudyRun::pause() {
  if (stop_) stop_->request(study::StopKind::no_new_runs, "the Pause button");
}

void StudyRun::stop() {
  if (stop_) stop_->request(study::StopKind::stop_with_checkpoint, "the Stop button");
}

void StudyRun::stop_and_wait() {
  stop();
  join();
}

}  // namespace kivra::ui
