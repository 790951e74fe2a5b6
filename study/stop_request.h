#pragma once
// How a caller asks a study and its runs to stop. The runner looks at it
// before it starts each run, the runs at the end of each cycle, and a wait
// for a lock another process holds between its tries: so a window's Stop
// button and a command line's signals are one mechanism. Any thread may
// request; every study has its own request, so two studies in one process
// stop apart.

#include <atomic>

namespace kivra::study {

enum class StopKind : int {
  none,
  no_new_runs,           // pause: the runs under way finish, no other starts
  stop_with_checkpoint,  // each run under way writes its checkpoint at its cycle's end and stops
};

class StopRequest {
 public:
  // A request is never weakened: a stop after a pause stays a stop. `reason`
  // names who asked ("SIGTERM", "the Stop button") in the messages; it must
  // outlive the study. Only lock-free atomics: safe in a signal handler.
  void request(StopKind kind, const char* reason) noexcept {
    int now = kind_.load();
    while (static_cast<int>(kind) > now) {
      reason_.store(reason);
      if (kind_.compare_exchange_weak(now, static_cast<int>(kind))) return;
    }
  }
  StopKind kind() const noexcept { return static_cast<StopKind>(kind_.load()); }
  bool stops_runs() const noexcept { return kind() == StopKind::stop_with_checkpoint; }
  bool requested() const noexcept { return kind() != StopKind::none; }
  const char* reason() const noexcept { return reason_.load(); }

 private:
  static_assert(std::atomic<int>::is_always_lock_free && std::atomic<const char*>::is_always_lock_free);
  std::atomic<const char*> reason_{""};
  std::atomic<int> kind_{static_cast<int>(StopKind::none)};
};

}  // namespace kivra::study
