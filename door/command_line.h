#pragma once
// The door's command line: switches and letter options, DOS style.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doorkit/kit.h"

namespace vs::door {

struct DoorOptions {
  bool no_logoff = false;
  bool no_paging = false;
  bool no_dates = false;
  bool local = false;
  std::string drop_dir;  // -S, empty when not given
  std::string door_dir;  // -D, empty when not given
  bool has_sysop_level = false;
  std::uint16_t sysop_level = 0;  // -C
  std::int16_t credit = 0;        // -U, used when above 0
  int node = 0;                   // -N, 0 when not given
  // -DOOR32, -DOORSYS, -DORINFO, -EXITINFO: only that drop file kind
  int drop_kind = doorkit::kDropNone;
  // -STDIO or -SOCKET: the caller's line, whatever the drop file says
  doorkit::LineChoice line = doorkit::LineChoice::kAuto;
  // -ALIAS or -REALNAME: the caller's name where the drop file holds both
  bool has_name_choice = false;
  doorkit::NameChoice name_choice = doorkit::NameChoice::kAlias;
  std::string unknown;                      // the first "-"/"/" argument that is no option
  std::optional<doorkit::Charset> charset;  // -CP437, -UTF8 (-UTF-8), -DETECT
};

// -S names the drop-file directory or the drop file itself. Each argument
// upper-cased and cut to 65 characters; arguments without a leading "-" or
// "/", and host paths such as /srv/bbs, are ignored; the first unknown option
// is kept in unknown. A -S or -D value that is a host path (-D/srv/bbs/door)
// keeps its case. A -S value longer than 59 or a -D value longer than 80
// characters is refused (ignored) rather than cut into another path.
DoorOptions ParseCommandLine(const std::vector<std::string>& args);

}  // namespace vs::door
