#pragma once
// SIGHUP and SIGTERM, which a BBS sends when the caller hangs up, only set a
// flag here; the kit leaves through its normal exit path when it sees it.
// SIGPIPE is ignored so that a write to a closed line fails with EPIPE.
namespace vs::doorkit {

void InstallHangupHandlers();
bool HangupSignalled();
void ClearHangupSignal();  // a new kit in the same process (tests)

}  // namespace vs::doorkit
