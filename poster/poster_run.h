#pragma once
// The poster's run: command line, control lines of the text files, and one
// message per text file into the area that "/A" names.
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "poster/message_area.h"

namespace vs::poster {

struct PostSettings {
  std::string area_spec;  // format letter, then the format's path text
  std::string from_name = "Vostrand";
  std::string to_name = "All";
  std::string subject = "Your File Request Has Arrived";
  NetAddress orig_address;
  NetAddress dest_address;
  std::string text_pattern = "VOSTRAND.TMP";
  bool private_flag = true;
  bool delete_after = true;
};

// Applies the switch letter (F, T, S, O, D, P, E, and A when allowed) with
// its value. False when the letter is not one of them.
bool ApplySetting(PostSettings& settings, char letter, std::string_view value, bool area_allowed);

// Applies one command-line parameter: a switch, or the text file pattern (a
// host path such as /srv/bbs/work/*.TMP too). False for a switch the poster
// does not know.
bool ApplyParameter(PostSettings& settings, std::string_view parameter);

// The text drive of an area switch's value ("JC:\MSG\NOTICE", "H003C:\MSG\"):
// empty when it names no drive or a mapped one, else the drive-map message.
std::string AreaDriveError(std::string_view area_spec);

inline constexpr int kExitNoParameter = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitDriveUnmapped = 6;

inline constexpr const char* kPosterUsage =
    "Usage: vsdimprt [switches] [TEXTFILE]\n"
    "Posts each text file that TEXTFILE (DOS or host path, wildcards allowed; default\n"
    "VOSTRAND.TMP) matches as one message into the area of /A, then deletes it.\n"
    "  /A<area>  area: J<jam base>, S<squish base>, H<board 3 digits><dir>,\n"
    "            E<area 4 digits><dir>, F<*.MSG dir>\n"
    "  /F<name>  from (\"_\" for blanks)   /T<name>  to     /S<subject>  subject\n"
    "  /O<addr>  destination address      /D<addr>  origin address\n"
    "  /P        private (always)         /E        delete the text file (always)\n"
    "       vsdimprt --help | --version\n"
    "Environment: VOSTRAND_DRIVES (drive map).\n"
    "See vsdimprt(1) for the exit codes.\n";

// Exit codes of the posting itself.
enum PostResult : int {
  kPosted = 0,
  kTextUnreadable = 3,   // a text file could not be opened, or none matched
  kBaseUnavailable = 4,  // the message base could not be opened
  kSaveFailed = 5,
};

// The message base of a run, opened by the first text file that reaches it
// and kept open for the others: opening it for each costs more than the
// message. A base whose open or save failed is closed and opened afresh for
// the next text file.
class RunArea {
 public:
  // Saves in a row under one hold of the base's lock, at most.
  static constexpr int kSavesPerHold = 16;

  explicit RunArea(std::string area_spec) : area_spec_(std::move(area_spec)) {}
  ~RunArea() { Close(); }
  RunArea(const RunArea&) = delete;
  RunArea& operator=(const RunArea&) = delete;
  // The open base, or null when it did not open; problem() then tells why
  // when it knows more than that.
  MessageBase* Open();
  // Saves the message built in the open base. Where the format keeps each
  // save whole under a held lock and the lock is free, it is held across up
  // to kSavesPerHold saves in a row: a run of many takes the lock and reads
  // the base's header afresh once for them, and other programs wait no
  // longer than those saves take. Result: SaveNew's.
  MsgError Save();
  // Lets a held lock go: before anything that may wait, and at the end.
  void LetGo();
  void Close();
  const std::string& problem() const { return problem_; }

 private:
  std::string area_spec_;
  std::unique_ptr<MessageArea> base_;
  std::string problem_;
  int saves_held_ = 0;  // saves under the lock held now; 0 when none is held
};

// Posts one text file (host path) into area, the base of settings.area_spec:
// the text file is deleted when posted, else kept beside it as
// "<name>.unposted" (numbered when that exists) so its words are not lost.
// Failures are reported on the console and never stop the run.
PostResult PostTextFile(PostSettings& settings, const std::string& path, RunArea& area, std::ostream& console);
// As above, with the base opened for this text file alone.
PostResult PostTextFile(PostSettings& settings, const std::string& path, std::ostream& console);

// The whole program. Result: the exit code (1 without parameters, 2 for an
// unknown switch and 6 for an unmapped drive, both said on errors before
// anything is posted; else 0 when every text file was posted, or the first
// failure's PostResult).
int RunPoster(const std::vector<std::string>& parameters, std::ostream& console, std::ostream& errors);

// The console's small filled square (CP437 254): UTF-8 when the locale says so,
// the CP437 byte on another terminal, "*" anywhere else.
std::string ConsoleSquare();

}  // namespace vs::poster
