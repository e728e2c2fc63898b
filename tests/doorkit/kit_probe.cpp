// A small door on the kit, for the process tests. Options:
//   --local        local mode (asks for the name on the local console)
//   --scale N      the kit's elapsed-time clock runs N times faster
//   --now EPOCH    the wall clock stands at EPOCH (log stamps)
//   --stdio, --socket   force the caller's line
//   --realname     the caller's real name where the drop file holds both
// Keys: q quit (10), g log off (11, drop line), x exit from inside the hook,
// c add 5 credits, a ask "Choice? " for A/B/Q, p page, b busy (idles for
// ever); every other key is echoed as "key %d". The before-exit hook appends
// "hook" to HOOK.TXT, says goodbye and clears the screen.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "doorkit/kit.h"
#include "platform/clock.h"

using namespace vs::doorkit;

int main(int argc, char** argv) {
  Kit kit;
  KitSettings settings;
  settings.program_name = "Probe(TM) V1.01";
  long long scale = 1;
  bool exit_in_hook = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--local") == 0) KitSetLocalMode(kit, true);
    if (std::strcmp(argv[i], "--stdio") == 0) settings.line = LineChoice::kStdio;
    if (std::strcmp(argv[i], "--socket") == 0) settings.line = LineChoice::kSocket;
    if (std::strcmp(argv[i], "--realname") == 0) {
      settings.has_name_choice = true;
      settings.name_choice = NameChoice::kRealName;
    }
    if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) scale = std::atoll(argv[++i]);
    if (std::strcmp(argv[i], "--now") == 0 && i + 1 < argc) {
      const std::time_t now = std::atoll(argv[++i]);
      settings.now = [now] { return now; };
    }
  }
  if (scale != 1) {
    const long long start = vs::platform::MonotonicMs();
    settings.monotonic_ms = [start, scale] { return start + (vs::platform::MonotonicMs() - start) * scale; };
  }
  if (KitLocalMode(kit)) {
    KitLocalClear(kit);
    KitLocalPrint(kit, "\n\r \xFE Running Local Mode... ");
    KitLocalPrint(kit, "\n\r   Please Enter Your Name [Enter to Sysop] > ");
    settings.local_name = KitLocalReadLine(kit, 30);
  }
  KitInit(kit, settings);
  const std::string log_name = "PROBE" + std::to_string(KitUser(kit).node) + ".LOG";
  KitOpenLog(kit, log_name);
  KitSetBanner(kit, "Probe(TM) V1.01");
  KitSetPersonality(kit, "RemoteAccess");
  KitSetBeforeExit(kit, [&kit, &exit_in_hook] {
    if (FILE* f = std::fopen("HOOK.TXT", "a")) {
      std::fputs("hook\n", f);
      std::fclose(f);
    }
    KitPrint(kit, "\n\r Updating File Requests database");
    KitLog(kit, "hook ran");
    if (exit_in_hook) KitExit(kit, 12, false);
    KitClearScreen(kit);  // as the door's hook does
  });
  KitLocalPrint(kit, " \xFE LOG FILE name %s", log_name.c_str());
  KitPrint(kit, "`bright yellow`Ready \xFE`grey` %s %d min\n\r", KitUser(kit).name.c_str(), KitMinutesLeft(kit));
  for (;;) {
    const int key = KitGetKey(kit);
    switch (key) {
      case 'q': KitLog(kit, "User requested to return to the board"); KitExit(kit, 10, false);
      case 'g': KitExit(kit, 11, true);
      case 'x': exit_in_hook = true; KitExit(kit, 10, false);
      case 'c': KitUser(kit).credit += 5; break;
      case 'a':
        KitPrint(kit, "Choice? ");
        KitPrint(kit, "answer %c\n\r", KitGetAnswer(kit, "ABQ"));
        break;
      case 'p': KitPage(kit); break;
      case 'b':
        KitPrint(kit, "busy\n\r");
        for (;;) KitIdle(kit);
      default: KitPrint(kit, "key %d\n\r", key); break;
    }
  }
}
