/*
 * Works out every file and directory the door suite uses from its setup record and tests each one
 * with the running user's ids, printing one line per problem with a shell command that mends it.
 * CheckDoorTree checks the start directory and setup record first. Only when both pass does it
 * load the record and gather Needs for the door directory, the mailer folders, the message base,
 * the file area and the logs. It passes every Need through one TreeCheck, which counts problems
 * and skips a path already checked for the same use. Warnings about VOSTRAND.CFG are added to that
 * count, and the result is 0 or kExitCheckFailed.
 */
#include "setup/setup_check.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "doorkit/kit_config.h"
#include "frame/batch_log.h"
#include "history/history.h"
#include "platform/child_process.h"
#include "platform/dos_path.h"
#include "platform/find_files.h"
#include "records/accounts.h"
#include "records/bad_files.h"
#include "records/limits.h"
#include "records/list_requests.h"
#include "records/request_queue.h"
#include "records/setup_file.h"
#include "records/systems_file.h"
#include "setup/vsdsetup_exit_codes.h"

namespace vs::setup {
namespace {

enum class Kind { kFile, kDirectory };
// kReadWrite adds 'w' to the needed letters and W_OK to the access test; kDirectory adds 'x' and
// X_OK.
enum class Use { kRead, kReadWrite };

// A file or directory the suite opens. if_missing: the command that makes
// one that must be there; empty when a program makes it itself.
struct Need {
  // Label shown in brackets after the path in each report line.
  std::string what;
  std::string path;  // DOS text or host path
  Kind kind = Kind::kFile;
  Use use = Use::kReadWrite;
  std::string if_missing;
};

// The user the check runs as: the ids every open of the suite runs with.
struct User {
  uid_t uid = 0;
  // The primary group comes first, followed by the supplementary groups, which may repeat it;
  // InGroup only needs a match somewhere.
  std::vector<gid_t> groups;
  std::string name;
};

// Falls back to the numeric id when the passwd database has no entry, so reports still name the
// owner.
std::string UserName(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  const group* entry = getgrgid(gid);
  return entry != nullptr ? entry->gr_name : std::to_string(gid);
}

// Uses the real ids from getuid and getgid, the same ids access() tests against. The first
// getgroups call only returns the count. If the second call returns a different count, the
// supplementary groups are left out and only the primary group remains.
User CurrentUser() {
  User user;
  user.uid = getuid();
  user.name = UserName(user.uid);
  user.groups.push_back(getgid());
  const int count = getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> more(static_cast<std::size_t>(count));
    if (getgroups(count, more.data()) == count) user.groups.insert(user.groups.end(), more.begin(), more.end());
  }
  return user;
}

bool InGroup(const User& user, gid_t gid) {
  return std::find(user.groups.begin(), user.groups.end(), gid) != user.groups.end();
}

// A path as a shell word: quoted when it holds anything but plain characters.
std::string ShellWord(const std::string& path) {
  // Example: "/bbs/door" is returned as it is, "my dir" becomes 'my dir', and "it's" becomes
  // 'it'\''s'. An empty path falls through the check and becomes ''.
  if (!path.empty() &&
      path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+:@%,=") ==
          std::string::npos)
    return path;
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Keeps only the permission, set-id and sticky bits; for example, st_mode 0100664 gives "0664".
// The eight-byte buffer holds four digits and the terminator.
std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// "/a/b" gives "/a", "/a" gives "/", and "name" gives "."; callers strip trailing slashes first so
// the last slash separates a real component.
std::string Parent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The permission letters a use needs, and those of them that the mode's
// class (owner 6, group 3) lacks.
std::string NeededLetters(const Need& need) {
  // A read-write directory needs "rwx", and a file that is only read needs "r".
  return std::string("r") + (need.use == Use::kReadWrite ? "w" : "") + (need.kind == Kind::kDirectory ? "x" : "");
}
// shift 6 selects the owner bits and 3 the group bits. Example: mode 0644 with letters "rw" and
// shift 3 has group r (040) but not w (020), so the result is "w".
std::string MissingLetters(mode_t mode, int shift, const std::string& letters) {
  std::string missing;
  for (char letter : letters) {
    const mode_t bit = letter == 'r' ? 4 : letter == 'w' ? 2 : 1;
    if ((mode & (bit << shift)) == 0) missing += letter;
  }
  return missing;
}

std::string Verb(const Need& need) {
  if (need.kind == Kind::kDirectory) return need.use == Use::kReadWrite ? "write into" : "read";
  return need.use == Use::kReadWrite ? "write" : "read";
}

// Holds references to the user and the stream, so both must outlive the check. Each Check call
// adds at most one report line.
class TreeCheck {
 public:
  TreeCheck(const User& user, std::ostream& out) : user_(user), out_(out) {}

  // False when the need cannot be met. A path met before for the same use
  // (the door directory holding the message base, say) is not checked again.
  bool Check(const Need& need) {
    const platform::HostPath host = platform::ToHostPath(need.path);
    // A DOS path whose drive cannot be mapped to a host path is reported without any file-system
    // test.
    if (!host.ok) return Report(need.path, need.what, host.error, "map the drive in VOSTRAND_DRIVES");
    std::string path = host.path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // The key includes the use, so a path first checked for reading is checked again when a later
    // Need wants to write it.
    if (!checked_.insert(path + (need.use == Use::kReadWrite ? " rw" : " r")).second) return true;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      // A missing path with no making command is not a problem, because some program of the suite
      // creates it when first needed.
      if (errno == ENOENT && need.if_missing.empty()) return true;  // a program makes it
      if (errno == ENOENT) return Report(path, need.what, "missing", need.if_missing);
      if (errno != EACCES) return Report(path, need.what, std::strerror(errno), "");
      // EACCES from stat means a directory on the way cannot be searched, so the fix names the
      // blocking directory rather than the path itself.
      return Report(path, need.what, user_.name + " cannot reach it", SearchFix(path));
    }
    if (need.kind == Kind::kDirectory && !S_ISDIR(st.st_mode))
      return Report(path, need.what, "not a directory", "mv " + ShellWord(path) + " " + ShellWord(path + ".old"));
    if (need.kind == Kind::kFile && S_ISDIR(st.st_mode))
      return Report(path, need.what, "a directory, not a file",
                    "mv " + ShellWord(path) + " " + ShellWord(path + ".old"));
    return CheckModes(need, path, st);
  }

  int problems() const { return problems_; }

 private:
  // The access() result and its errno are saved at once, because the stat of the parent below can
  // overwrite errno.
  bool CheckModes(const Need& need, const std::string& path, const struct stat& st) {
    const std::string letters = NeededLetters(need);
    const int mode = R_OK | (need.use == Use::kReadWrite ? W_OK : 0) | (need.kind == Kind::kDirectory ? X_OK : 0);
    const bool usable = ::access(path.c_str(), mode) == 0;
    const int access_error = errno;
    // In a group-writable directory every user of the group must be able to
    // use what the suite keeps there, in that directory's group.
    struct stat parent;
    // When the parent directory is group-writable, that directory's group becomes the group
    // everything must use; otherwise the file's own group is tested.
    const bool shared = ::stat(Parent(path).c_str(), &parent) == 0 && (parent.st_mode & S_IWGRP) != 0;
    const gid_t tree_group = shared ? parent.st_gid : st.st_gid;

    std::vector<std::string> reasons;
    std::string chgrp, owner_letters, group_letters, join;
    // A read-only mount gets a report of its own, because no chmod would help.
    if (!usable && access_error == EROFS)
      return Report(path, need.what, "on a read-only file system", "mount it read-write", &st);
    // For the owner only the owner bits are examined. Anyone else is judged by the group bits and,
    // when not a member, is told to join the tree group.
    if (!usable && st.st_uid == user_.uid) {
      reasons.push_back(user_.name + " cannot " + Verb(need) + " it");
      owner_letters = MissingLetters(st.st_mode, 6, letters);
    } else if (!usable) {
      const bool member = InGroup(user_, tree_group);
      reasons.push_back(user_.name + " cannot " + Verb(need) + " it" +
                        (member ? "" : " (not in group " + GroupName(tree_group) + ")"));
      group_letters = MissingLetters(st.st_mode, 3, letters);
      if (!member) join = GroupName(tree_group);
    }
    // In a shared directory, the group bits and the group itself matter even when this user can
    // already get in, because the other users of the group must get in too.
    if (shared) {
      if (st.st_gid != tree_group) {
        chgrp = GroupName(tree_group);
        if (usable) reasons.push_back("group " + GroupName(st.st_gid) + ", not its directory's " + chgrp);
      }
      std::string missing = MissingLetters(st.st_mode, 3, letters);
      // A set-gid parent expects set-gid subdirectories so that new files keep the group; a
      // missing bit adds 's', which turns into chmod g+s.
      if (need.kind == Kind::kDirectory && (parent.st_mode & S_ISGID) != 0 && (st.st_mode & S_ISGID) == 0)
        missing += 's';
      // When the user cannot get in, a reason is already recorded, so only the usable case needs
      // its own reason here.
      if (usable && !missing.empty())
        reasons.push_back("other users of group " + GroupName(tree_group) + " cannot " + Verb(need) + " it");
      // Merges the shared-group letters into group_letters without repeats, so a single chmod g+
      // covers both causes.
      for (char letter : missing)
        if (group_letters.find(letter) == std::string::npos) group_letters += letter;
    }
    if (reasons.empty()) return true;

    // Example: a file owned by another user, group ftn, mode 0644, in a group-writable ftn
    // directory, where this user is in ftn but cannot write. The reason is "cannot write it" and
    // the fix is "chmod g+w path".
    std::vector<std::string> fixes;
    const std::string word = ShellWord(path);
    if (!chgrp.empty()) fixes.push_back("chgrp " + chgrp + " " + word);
    if (!owner_letters.empty()) fixes.push_back("chmod u+" + owner_letters + " " + word);
    if (!group_letters.empty()) fixes.push_back("chmod g+" + group_letters + " " + word);
    if (!join.empty()) fixes.push_back("usermod -aG " + join + " " + user_.name);
    // The modes allow it: a directory above it is closed to the user.
    if (fixes.empty()) fixes.push_back(SearchFix(path));
    std::string fix;
    for (const std::string& one : fixes) fix += (fix.empty() ? "" : " && ") + one;
    // New group membership only takes effect at the next login, so the fix says so after usermod.
    if (!join.empty()) fix += ", then log in again";
    std::string reason;
    for (const std::string& one : reasons) reason += (reason.empty() ? "" : "; ") + one;
    return Report(path, need.what, reason, fix, &st);
  }

  // The directory above path nearest the root that the user cannot search.
  std::string SearchFix(const std::string& path) {
    std::string blocked = Parent(path);
    for (std::string dir = blocked; dir != "/"; dir = Parent(dir))
      if (::access(dir.c_str(), X_OK) != 0) blocked = dir;
    return "chmod g+x " + ShellWord(blocked);
  }

  // Always returns false, so callers can return its result directly as the failed check, and it
  // counts the problem.
  bool Report(const std::string& path, const std::string& what, const std::string& reason, const std::string& fix,
              const struct stat* st = nullptr) {
    std::string line = path + " (" + what + ")";
    if (st != nullptr)
      line += ": owner " + UserName(st->st_uid) + ", group " + GroupName(st->st_gid) + ", mode " + Octal(st->st_mode);
    line += ": " + reason;
    if (!fix.empty()) line += "; fix: " + fix;
    out_ << line << '\n';
    ++problems_;
    return false;
  }

  const User& user_;
  std::ostream& out_;
  std::set<std::string> checked_;
  int problems_ = 0;
};

// The command that makes a missing directory for the group.
std::string MakeDirectory(const std::string& dos_dir) {
  const platform::HostPath host = platform::ToHostPath(dos_dir);
  std::string path = host.ok ? host.path : dos_dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return "mkdir -p -m 2775 " + ShellWord(path);
}

// An empty setting means the folder is not used, so nothing is added; the trailing backslash marks
// the path as a directory for ToHostPath.
void AddDirectory(std::vector<Need>& needs, const std::string& what, const std::string& dir,
                  Use use = Use::kReadWrite) {
  if (dir.empty()) return;
  needs.push_back({what, platform::WithTrailingBackslash(dir), Kind::kDirectory, use, MakeDirectory(dir)});
}

// Every file of a directory that matches the DOS pattern.
void AddMatching(std::vector<Need>& needs, const std::string& what, const std::string& dir, const char* pattern) {
  if (dir.empty()) return;
  for (const platform::FoundFile& file : platform::FindFiles(platform::WithTrailingBackslash(dir) + pattern).files)
    needs.push_back({what, file.host_path, Kind::kFile, Use::kReadWrite, ""});
}

// When both bits are set, JAM takes precedence over Squish, and both use JamBaseName as the base
// path without extension. The last-read file has no making command because a program creates it.
void AddMessageBase(std::vector<Need>& needs, const records::SetupRecord& setup) {
  const std::string make_jam = "vsdsetup (Manager > Create JAM base) or vsdsetup --init";
  if ((setup.MessageBaseType & records::kBaseJam) != 0 && !setup.JamBaseName.empty()) {
    const std::string base = setup.JamBaseName;
    AddDirectory(needs, "message base directory", std::string(platform::DosDirPart(base)));
    for (const char* extension : {".jhr", ".jdt", ".jdx"})
      needs.push_back({"JAM message base", base + extension, Kind::kFile, Use::kReadWrite, make_jam});
    needs.push_back({"JAM last-read file", base + ".jlr", Kind::kFile, Use::kReadWrite, ""});
  } else if ((setup.MessageBaseType & records::kBaseSquish) != 0 && !setup.JamBaseName.empty()) {
    AddDirectory(needs, "message base directory", std::string(platform::DosDirPart(setup.JamBaseName)));
    for (const char* extension : {".sqd", ".sqi", ".sql"})
      needs.push_back({"Squish message base", setup.JamBaseName + extension, Kind::kFile, Use::kReadWrite, ""});
  } else if ((setup.MessageBaseType & (records::kBaseHudson | records::kBaseEzycom)) != 0) {
    const bool ezycom = (setup.MessageBaseType & records::kBaseEzycom) != 0;
    AddDirectory(needs, "message base directory", setup.HudsonPath);
    AddMatching(needs, ezycom ? "Ezycom message base" : "Hudson message base", setup.HudsonPath, "*.BBS");
  }
}

// RemoteAccess's file database (with its three folders), ProBoard's
// personal files, or FILES.BBS in the received-files directory: where the
// scanner registers what arrives.
void AddFileArea(std::vector<Need>& needs, const records::SetupRecord& setup) {
  // RemoteAccess takes precedence over ProBoard. Personal files only count when a cost per 100K is
  // set and kNoProtect is clear.
  const bool remote_access = (setup.BbsType & records::kBbsRemoteAccess) != 0;
  const bool pro_board = !remote_access && (setup.BbsType & records::kBbsProBoard) != 0;
  const bool personal = setup.CostPer100K > 0 && (setup.OptionFlags & records::kNoProtect) == 0;
  if (remote_access) {
    AddDirectory(needs, "file area", setup.FileAreaPath);
    if (setup.FileAreaPath.empty()) return;
    for (const char* folder : {"hdr", "idx", "txt"}) {
      const std::string dir = platform::WithTrailingBackslash(setup.FileAreaPath) + folder;
      AddDirectory(needs, std::string("file area folder ") + folder, dir);
      // Example: with FileArea 3, the hdr folder needs fdb3.hdr, and likewise for idx and txt.
      needs.push_back({"file database", dir + "\\fdb" + std::to_string(setup.FileArea) + "." + folder, Kind::kFile,
                       Use::kReadWrite, ""});
    }
  } else if (pro_board && personal) {
    AddDirectory(needs, "file area", setup.FileAreaPath);
    if (!setup.FileAreaPath.empty())
      needs.push_back({"personal files", platform::WithTrailingBackslash(setup.FileAreaPath) + "PVTFILE.PRO",
                       Kind::kFile, Use::kReadWrite, ""});
  } else if (!setup.ReceivedDir.empty() && (pro_board || (setup.BbsType & records::kBbsOthers) != 0)) {
    needs.push_back({"file list", platform::WithTrailingBackslash(setup.ReceivedDir) + "FILES.BBS", Kind::kFile,
                     Use::kReadWrite, ""});
  }
}

// The door's node logs and the batch programs' log: the log name with "%"
// standing for the node number. Without one they go to each program's
// working directory, which only its own run knows.
void AddLogs(std::vector<Need>& needs, const records::SetupRecord& setup) {
  // Example: a LogFileName of NODE%.LOG becomes the pattern NODE*.LOG, so only node logs that
  // already exist are checked. The directory comes from the batch log name.
  if (setup.LogFileName.empty()) return;
  const std::string batch_log = frame::BatchLogFileName(setup.LogFileName);
  AddDirectory(needs, "log directory", std::string(platform::DosDirPart(batch_log)));
  std::string pattern = setup.LogFileName;
  std::replace(pattern.begin(), pattern.end(), '%', '*');
  for (const platform::FoundFile& file : platform::FindFiles(pattern).files)
    needs.push_back({"log", file.host_path, Kind::kFile, Use::kReadWrite, ""});
}

// Every record file lives in door_dir. Only the remote-systems file gets a command that makes it;
// the limits table and the bad-files list only need to be readable. The systems file is read here
// to learn each list database name.
std::vector<Need> DoorDirectoryNeeds(const records::SetupRecord& setup, const std::string& door_dir) {
  std::vector<Need> needs;
  const auto record = [&](const std::string& what, std::string_view name, Use use, const std::string& if_missing = "") {
    needs.push_back({what, door_dir + std::string(name), Kind::kFile, use, if_missing});
  };
  record("remote systems", records::kSystemsFileName, Use::kReadWrite, "vsdsetup --init --remote=... or vsdsetup");
  record("request queue", records::kQueueFileName, Use::kReadWrite);
  record("caller accounts", records::kAccountsFileName, Use::kReadWrite);
  record("limits table", records::kLimitsFileName, Use::kRead);
  record("bad-files list", records::kBadFilesName, Use::kRead);
  record("master-list requests", records::kListRequestsName, Use::kReadWrite);
  record("pending-work journal", "PENDING.VSD", Use::kReadWrite);
  for (const char* suffix : {"", "-wal", "-shm"})
    record("request history", std::string(history::kHistoryFileName) + suffix, Use::kReadWrite);
  const records::SystemsRead systems = records::ReadSystems(door_dir + std::string(records::kSystemsFileName));
  for (const records::FreqSystem& system : systems.systems)
    if (!system.ListName.empty()) record("list database", system.ListName + ".DAT", Use::kReadWrite);
  // Without a ReceivedListsDir setting, the LISTS folder inside the door directory is used.
  const std::string lists = setup.ReceivedListsDir.empty() ? door_dir + "LISTS\\" : setup.ReceivedListsDir;
  needs.push_back({"received lists directory", lists, Kind::kDirectory, Use::kReadWrite, ""});
  return needs;
}

// With an outbound directory set, its request, flow and busy files are checked; otherwise the
// netmail directory and its *.MSG files are checked instead.
std::vector<Need> MailerNeeds(const records::SetupRecord& setup) {
  std::vector<Need> needs;
  AddDirectory(needs, "inbound", setup.InboundDir);
  AddDirectory(needs, "secure inbound", setup.SecureInboundDir);
  if (!setup.OutboundDir.empty()) {
    AddDirectory(needs, "outbound", setup.OutboundDir);
    for (const char* pattern : {"*.REQ", "*.?LO", "*.BSY"})
      AddMatching(needs, "outbound file", setup.OutboundDir, pattern);
  } else {
    AddDirectory(needs, "netmail directory", setup.NetmailDir);
    AddMatching(needs, "netmail message", setup.NetmailDir, "*.MSG");
  }
  AddDirectory(needs, "received files", setup.ReceivedDir);
  if ((setup.BbsType & records::kBbsRemoteAccess) != 0) AddDirectory(needs, "RA semaphores", setup.RaSemaphoreDir);
  return needs;
}

// VOSTRAND.CFG's lines that cannot be read, and an AfterDelivery program
// that is not there.
int CheckDoorConfig(const std::string& door_dir, std::ostream& out) {
  const std::string name = door_dir + "VOSTRAND.CFG";
  const platform::HostPath host = platform::ToHostPath(name);
  if (!host.ok) return 0;
  std::ifstream in(host.path, std::ios::binary);
  if (!in) return 0;  // missing: the defaults; unreadable: the file's own line said so
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const doorkit::ConfigResult config = doorkit::ParseKitConfig(text);
  int problems = 0;
  for (const std::string& warning : config.warnings) {
    out << host.path << " (door settings): " << warning << "; fix: correct the line, or vsdsetup (Save & Exit)\n";
    ++problems;
  }
  if (!config.config.after_delivery.empty() && platform::FindProgram(config.config.after_delivery[0]).empty()) {
    out << host.path << " (door settings): AfterDelivery program " << config.config.after_delivery[0]
        << " not found beside the programs, in the working directory or on PATH; fix: install it or correct"
           " the line\n";
    ++problems;
  }
  return problems;
}

}  // namespace

// The two first checks short-circuit, so the setup record is only loaded when the start directory
// and the record file are usable. Problems printed here directly and those counted by TreeCheck
// are added together at the end.
int CheckDoorTree(const std::string& start_dir, std::ostream& out) {
  const User user = CurrentUser();
  TreeCheck check(user, out);
  const std::string init = "vsdsetup --init (see vsdsetup(8))";
  int problems = 0;
  if (check.Check(
          {"start directory", platform::WithTrailingBackslash(start_dir), Kind::kDirectory, Use::kRead, init}) &&
      check.Check({"setup record", records::SetupFilePath(start_dir), Kind::kFile, Use::kRead, init})) {
    records::SetupRecord setup;
    if (records::LoadSetupForBatch(start_dir, setup) != records::SetupLoad::kLoaded) {
      out << records::SetupFilePath(start_dir) << " (setup record): shorter than a setup record; fix: vsdsetup\n";
      ++problems;
    } else {
      const std::string door_dir = records::BatchDoorDirectory(setup, start_dir);
      // A drive error is reported, but the check goes on with the paths that can still be tested.
      if (const std::string drive = records::SetupDriveError(setup); !drive.empty()) {
        out << records::SetupFilePath(start_dir) << " (setup record): " << drive
            << "; fix: map the drive in VOSTRAND_DRIVES\n";
        ++problems;
      }
      std::vector<Need> needs = {{"door directory", door_dir, Kind::kDirectory, Use::kReadWrite, init},
                                 {"door settings", door_dir + "VOSTRAND.CFG", Kind::kFile, Use::kRead, ""}};
      // Each part is copied into needs before checking, so the order of the report follows the
      // order of the list.
      for (auto part : {DoorDirectoryNeeds(setup, door_dir), MailerNeeds(setup)})
        needs.insert(needs.end(), part.begin(), part.end());
      AddMessageBase(needs, setup);
      AddFileArea(needs, setup);
      AddLogs(needs, setup);
      for (const Need& need : needs) check.Check(need);
      problems += CheckDoorConfig(door_dir, out);
    }
  }
  problems += check.problems();
  if (problems == 0) {
    out << "vsdsetup: every file and directory checked can be used by " << user.name << "\n";
    return 0;
  }
  out << "vsdsetup: " << problems << " problem(s) for " << user.name << "\n";
  return kExitCheckFailed;
}

}  // namespace vs::setup
