#include "doorkit/hangup_signal.h"

#include <csignal>

namespace vs::doorkit {
namespace {

// The one process-wide flag the kit keeps: a signal handler can reach no
// kit, and may set nothing but a sig_atomic_t.
volatile std::sig_atomic_t g_hangup = 0;

extern "C" void OnHangup(int) { g_hangup = 1; }

}  // namespace

void InstallHangupHandlers() {
  struct sigaction action {};
  action.sa_handler = OnHangup;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or write returns EINTR
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

bool HangupSignalled() { return g_hangup != 0; }

void ClearHangupSignal() { g_hangup = 0; }

}  // namespace vs::doorkit
