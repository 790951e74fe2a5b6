/*
 * Catches SIGINT and SIGTERM while a StopSignals lives, keeping the state in file-level globals
 * because a handler gets no context. The handler stores the signal and, if a request is
 * registered, asks it to stop with a checkpoint; caught_stop_signal reads the stored number
 * afterwards.
 */
#include "app/batch/stop_signals.h"

#include <atomic>
#include <csignal>

namespace kivra::batch {

namespace {

volatile std::sig_atomic_t g_caught = 0;
// Atomic, so the handler sees either null or the whole registered pointer.
std::atomic<study::StopRequest*> g_request{nullptr};
struct sigaction g_old_int, g_old_term;

extern "C" void record_signal(int signal) {
  g_caught = signal;
  if (study::StopRequest* request = g_request.load())
    request->request(study::StopKind::stop_with_checkpoint, stop_signal_name(signal));
}

}  // namespace

StopSignals::StopSignals(study::StopRequest& request) {
  // Cleared first, so a signal caught under an earlier object is not reported for this one.
  g_caught = 0;
  g_request = &request;
  struct sigaction action {};
  action.sa_handler = record_signal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls go on: a write to a table is never cut by the signal.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &g_old_int);
  sigaction(SIGTERM, &action, &g_old_term);
}

StopSignals::~StopSignals() {
  // The stored signal and request are dropped before the previous actions come back.
  g_caught = 0;
  g_request = nullptr;
  sigaction(SIGINT, &g_old_int, nullptr);
  sigaction(SIGTERM, &g_old_term, nullptr);
}

int caught_stop_signal() { return g_caught; }

const char* stop_signal_name(int signal) { return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal"; }

}  // namespace kivra::batch
