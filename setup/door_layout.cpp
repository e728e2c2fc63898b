/*
 * Turns the --init answers into a working door directory without the editor. ParseLayoutAnswers
 * fills and checks LayoutAnswers. LayOutDoorDirectory then converts every given path to the
 * record's DOS form, creates missing directories, and writes the new setup record, VOSTRAND.CFG,
 * the systems file when remotes were given, and last a JAM base. Each step returns an exit code at
 * its first failure, so nothing after a failed step is written. The anonymous helpers convert and
 * check paths and create directories.
 */
#include "setup/door_layout.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>

#include "formats/new_jam_base.h"
#include "platform/ascii_text.h"
#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/find_files.h"
#include "platform/group_mode.h"
#include "platform/program_info.h"
#include "platform/replace_file.h"
#include "records/record_file.h"
#include "records/setup_file.h"
#include "records/systems_file.h"
#include "setup/create_jam_base.h"
#include "setup/door_config.h"
#include "setup/forms.h"

namespace vs::setup {
namespace {

bool IsAddress(const std::string& text) {
  // Digits only, and the whole text must match: "2:250/100" and "2:250/100.5" pass, "2:250" does
  // not.
  static const std::regex kAddress("[0-9]+:[0-9]+/[0-9]+(\\.[0-9]+)?");
  return std::regex_match(text, kAddress);
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    // With no comma left, comma - start wraps to a huge count that substr clips to the rest, so
    // the last part is always pushed. "A,,B" gives three parts with an empty middle one; "" gives
    // one empty part.
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// "C:\VOSTRAND\FREQ (/srv/bbs/vostrand/freq)".
std::string Shown(const std::string& dos_path) {
  const platform::HostPath host = platform::ToHostPath(dos_path);
  return host.ok ? dos_path + " (" + host.path + ")" : dos_path;
}

// The record's form of a given path: DOS text under the drive map, upper
// case, a trailing backslash on a directory. Empty stays empty.
bool RecordPath(const std::string& given, bool names_file, std::string* stored, std::string* error) {
  // An empty answer leaves stored untouched, so a default already in the field, such as
  // ReceivedDir's, survives.
  if (given.empty()) return true;
  // Only "X:\" or "X:/" counts as DOS text. Anything else must be an absolute host path, so
  // relative paths are refused.
  const bool dos_text = given.size() >= 3 && given[1] == ':' && (given[2] == '\\' || given[2] == '/');
  if (!dos_text && given[0] != '/') {
    *error = given + ": give a full path (/srv/bbs/... or C:\\...)";
    return false;
  }
  std::string refusal;
  // With an empty old value, a host path outside every drive is refused through refusal rather
  // than replaced by a fallback.
  const std::string dos = DosFormOfTypedPath(given, std::string(), &refusal);
  if (!refusal.empty()) {
    *error = refusal;
    return false;
  }
  *stored = NormalizePath(dos, names_file);
  // Checked after normalizing, so DOS text naming a drive that VOSTRAND_DRIVES does not map is
  // refused here.
  const std::string drive_error = platform::DriveMapError(*stored);
  if (!drive_error.empty()) {
    *error = given + ": " + drive_error;
    return false;
  }
  return true;
}

// A directory the sysop gave as a host path is made as written; DOS text
// goes through the drive map. Empty on success, else why not.
std::string MakeDirectory(const std::string& given, const std::string& dos_dir) {
  // Empty given text (a default such as RECEIVED) and DOS text both go through the drive map.
  if (given.empty() || given[0] != '/') return MakeDirectories(dos_dir);
  std::string part;
  const int rc = platform::MakeSharedDirectories(given, &part);
  return rc == 0 ? std::string() : part + ": " + std::strerror(rc);
}

// The file area of --file-area: 1-32767, else 0 (none).
std::int16_t FileAreaNumber(const std::string& text) {
  // At most five digits keeps strtol far from overflow. "0", "40000" and non-digits all give 0,
  // which ParseLayoutAnswers refuses when the text was not empty.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  const long number = std::strtol(text.c_str(), nullptr, 10);
  return number >= 1 && number <= 32767 ? static_cast<std::int16_t>(number) : 0;
}

}  // namespace

bool ParseLayoutAnswers(const std::vector<std::string>& args, LayoutAnswers& answers, std::string* error) {
  struct Option {
    const char* name;
    std::string* value;
  };
  const Option options[] = {
      {"--address=", &answers.address},           {"--bbs=", &answers.bbs},
      {"--inbound=", &answers.inbound},           {"--secure-inbound=", &answers.secure_inbound},
      {"--outbound=", &answers.outbound},         {"--netmail=", &answers.netmail},
      {"--message-base=", &answers.message_base}, {"--received=", &answers.received},
      {"--system-name=", &answers.system_name},   {"--sysop=", &answers.sysop},
      {"--file-area=", &answers.file_area},
  };
  for (const std::string& arg : args) {
    bool known = false;
    for (const Option& option : options) {
      const std::string_view name = option.name;
      // A prefix test. Every matching option is assigned, so a repeated option keeps its last
      // value.
      if (arg.rfind(name, 0) != 0) continue;
      *option.value = arg.substr(name.size());
      known = true;
    }
    if (!known && arg.rfind("--remote=", 0) == 0) {
      // 9 is the length of "--remote=". "--remote=freq,2:250/1,Hub" gives list FREQ, address
      // 2:250/1, name Hub and an empty all-files name.
      const std::vector<std::string> parts = SplitCommas(arg.substr(9));
      if (parts.size() < 3 || parts.size() > 4 || parts[0].empty() || !IsAddress(parts[1]) || parts[2].empty()) {
        *error = arg + ": give --remote=LIST,ADDRESS,NAME[,ALLFILES]";
        return false;
      }
      answers.remotes.push_back(
          {platform::UpperAscii(parts[0]), parts[1], parts[2], parts.size() == 4 ? parts[3] : ""});
      known = true;
    }
    if (!known) {
      *error = "unknown option " + arg;
      return false;
    }
  }
  // Upper-cased once here, so this check and LayOutDoorDirectory accept any case.
  answers.bbs = platform::UpperAscii(answers.bbs);
  // The checks run in this order and only the first failure sets error. Outbound and netmail
  // having equal emptiness means both or neither were given, and exactly one is required.
  if (!IsAddress(answers.address)) {
    *error = "--address=ZONE:NET/NODE[.POINT] is needed (this system's FidoNet address)";
  } else if (answers.bbs != "OTHERS" && answers.bbs != "RA" && answers.bbs != "PROBOARD") {
    *error = "--bbs is others, ra or proboard";
  } else if (answers.inbound.empty()) {
    *error = "--inbound=DIR is needed (the mailer's inbound)";
  } else if (answers.outbound.empty() == answers.netmail.empty()) {
    *error = "give one of --outbound=DIR (binkd's outbound) and --netmail=DIR";
  } else if (!answers.file_area.empty() && FileAreaNumber(answers.file_area) == 0) {
    *error = "--file-area is a number from 1 to 32767";
  } else {
    return true;
  }
  return false;
}

int LayOutDoorDirectory(const std::string& door_dir, const std::string& door_dir_given, const LayoutAnswers& answers,
                        std::ostream& out, std::ostream& err) {
  // FindStartDirectory leaves a host path outside the drive map as it is, without an "X:" prefix,
  // and such a directory cannot be stored in the record.
  if (door_dir.size() < 2 || door_dir[1] != ':') {
    err << "vsdsetup: the door directory " << door_dir
        << " is outside every drive of VOSTRAND_DRIVES; map its drive there first\n";
    return kExitLayoutRefused;
  }
  records::SetupRecord setup = records::NewSetupRecord(door_dir);
  const std::string door = setup.DoorDir;
  const std::string setup_path = records::SetupFilePath(door_dir);
  // Checked before any directory is made, so this refusal leaves the disk as it was.
  if (platform::FileExists(setup_path)) {
    err << "vsdsetup: " << Shown(setup_path) << " exists; --init never replaces a setup record\n";
    return kExitLayoutRefused;
  }

  setup.SiteAddress = answers.address;
  setup.BbsType = answers.bbs == "RA"         ? records::kBbsRemoteAccess
                  : answers.bbs == "PROBOARD" ? records::kBbsProBoard
                                              : records::kBbsOthers;
  setup.MessageBaseType = records::kBaseJam;
  setup.SystemName = answers.system_name;
  setup.SysopName = answers.sysop;
  // An empty file area gives 0 (none). Invalid text was already refused by ParseLayoutAnswers.
  setup.FileArea = FileAreaNumber(answers.file_area);
  // The default received directory, which the loop below keeps unless --received was given.
  setup.ReceivedDir = door + "RECEIVED\\";
  struct PathAnswer {
    const std::string& given;
    std::string* field;
    bool names_file;
  };
  const PathAnswer paths[] = {
      {answers.inbound, &setup.InboundDir, false},   {answers.secure_inbound, &setup.SecureInboundDir, false},
      {answers.outbound, &setup.OutboundDir, false}, {answers.netmail, &setup.NetmailDir, false},
      {answers.received, &setup.ReceivedDir, false}, {answers.message_base, &setup.JamBaseName, true},
  };
  for (const PathAnswer& path : paths) {
    std::string error;
    if (!RecordPath(path.given, path.names_file, path.field, &error)) {
      err << "vsdsetup: " << error << '\n';
      return kExitLayoutRefused;
    }
  }

  const std::string base_dir(platform::DosDirPart(setup.JamBaseName));
  // A given text that does not start with '/' goes through the drive map in MakeDirectory,
  // whatever parent_path makes of it.
  const std::string base_dir_given =
      answers.message_base.empty() ? std::string() : std::filesystem::path(answers.message_base).parent_path().string();
  const std::pair<const std::string&, const std::string&> dirs[] = {
      {door_dir_given, door},
      {answers.inbound, setup.InboundDir},
      {answers.secure_inbound, setup.SecureInboundDir},
      {answers.outbound, setup.OutboundDir},
      {answers.netmail, setup.NetmailDir},
      {answers.received, setup.ReceivedDir},
      {base_dir_given, base_dir},
  };
  for (const auto& [given, dos] : dirs) {
    // Options not given leave empty fields, which are skipped, as are directories already there.
    // The door directory comes first, so it exists before the record is written into it.
    if (dos.empty() || platform::DirectoryExists(dos)) continue;
    const std::string failure = MakeDirectory(given, dos);
    if (!failure.empty()) {
      err << "vsdsetup: cannot create " << failure << '\n';
      return kExitLayoutFailed;
    }
    out << "created " << Shown(dos) << '\n';
  }

  records::SetupFile file;
  records::SetupRecord created_record;
  bool created = false;
  // created must be true: a record file that appeared after the existence check above is not
  // overwritten.
  if (file.OpenOrCreate(door_dir, created_record, created) != 0 || !created || file.Save(setup) != 0) {
    err << "vsdsetup: cannot write " << Shown(setup_path) << '\n';
    return kExitLayoutFailed;
  }
  out << "wrote " << Shown(setup_path) << '\n';
  std::string error;
  // An existing VOSTRAND.CFG is replaced as a whole, keeping its door keyword lines.
  if (!WriteDoorConfig(door_dir, setup, &error)) {
    err << "vsdsetup: " << error << '\n';
    return kExitLayoutFailed;
  }
  out << "wrote " << Shown(door + std::string(kDoorConfigName)) << '\n';

  if (!answers.remotes.empty()) {
    std::vector<records::FreqSystem> systems;
    for (const LayoutAnswers::Remote& remote : answers.remotes) {
      records::FreqSystem system;
      system.ListName = remote.list;
      system.SystemAddress = remote.address;
      system.SystemName = remote.name;
      // The all-files name is stored upper-case, like the list name in ParseLayoutAnswers.
      system.AllFilesName = platform::UpperAscii(remote.all_files);
      systems.push_back(system);
    }
    const std::string systems_path = door + std::string(records::kSystemsFileName);
    platform::ReplacementFile systems_file(systems_path);
    // Failing to open, write or commit ends the run, and error() gives the reason.
    if (!systems_file.ok() || !systems_file.Write(records::EncodeRecords(systems)) || !systems_file.Commit()) {
      err << "vsdsetup: cannot write " << Shown(systems_path) << ": " << systems_file.error() << '\n';
      return kExitLayoutFailed;
    }
    out << "wrote " << Shown(systems_path) << " (" << systems.size() << " system(s))\n";
  }

  // The notice base; one that is there already, even in part, stays as it is.
  const std::string& base = setup.JamBaseName;
  // Any present file counts as a base, and keeping it ends the run with 0, not a refusal.
  if (!formats::FindJamBaseFiles(base).present.empty()) {
    out << "kept the message base " << Shown(base) << '\n';
    return 0;
  }
  // The current time, cut to 32 bits, goes into the new base header.
  const int rc = formats::CreateJamBaseFiles(base, static_cast<std::uint32_t>(platform::Now()));
  if (rc != platform::kDosOk) {
    err << "vsdsetup: cannot create the JAM message base " << Shown(base) << " (DOS error " << rc << ")\n";
    return kExitLayoutFailed;
  }
  out << "created the JAM message base " << Shown(base) << '\n';
  return 0;
}

}  // namespace vs::setup
