/*
 * Installs one handler for SIGINT, SIGTERM and SIGHUP that only records the signal number in a
 * global. The actions found at construction are saved in g_before. The destructor puts them back,
 * and so does DieOfCaught, which then raises the recorded signal again so that the process ends
 * under the disposition it had before.
 */
#include "poster/stop_signals.h"

#include <csignal>
#include <iterator>

namespace vs::poster {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A handler reaches no object and may set nothing but a sig_atomic_t.
volatile std::sig_atomic_t g_caught = 0;
struct sigaction g_before[std::size(kStopSignals)];

extern "C" void OnStopSignal(int signal_number) { g_caught = signal_number; }

}  // namespace

StopSignals::StopSignals() {
  g_caught = 0;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART makes interrupted system calls resume, so the message in hand can still be finished
  // after a signal.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    // The old action is saved for every signal, but the handler is installed only where that
    // action was not SIG_IGN.
    sigaction(kStopSignals[i], nullptr, &g_before[i]);
    if (g_before[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &action, nullptr);
  }
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &g_before[i], nullptr);
}

int StopSignals::Caught() const { return g_caught; }

void StopSignals::DieOfCaught() {
  const int caught = g_caught;
  if (caught == 0) return;
  // The saved actions are restored before the raise, so the raise reaches them and not
  // OnStopSignal.
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &g_before[i], nullptr);
  std::raise(caught);
}

}  // namespace vs::poster
