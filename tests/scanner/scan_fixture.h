#pragma once
// A door installation in a scratch directory for running vsdscan as a
// process: drive C: mapped onto the directory, the setup record, systems,
// list database, queue and accounts written with the records API, and a
// stub poster that records its arguments and the notice it was given.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "records/freq_system.h"
#include "records/list_entry.h"
#include "records/queued_request.h"
#include "records/record_file.h"
#include "records/setup_record.h"
#include "records/user_account.h"
#include "tests/platform/temp_dir.h"

namespace vs::testing {

// In a forked child: runs program with exactly env as its environment.
[[noreturn]] inline void ExecWithEnvironment(const std::string& program, const std::vector<std::string>& args,
                                             const std::vector<std::string>& env) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  execve(program.c_str(), argv.data(), envp.data());
  _exit(127);
}

// A built program hard-linked alone into dir/LONE, so that it finds its
// outside programs only where a test puts them (a program looks beside
// itself first). Returns its path there.
inline std::string LoneProgram(const TempDir& dir, const std::string& name) {
  std::filesystem::create_directories(dir / "LONE");
  const std::string lone = dir / ("LONE/" + name);
  std::error_code ec;
  if (!std::filesystem::exists(lone)) {
    std::filesystem::create_hard_link(std::string(VS_BIN_DIR) + "/" + name, lone, ec);
    if (ec) std::filesystem::copy_file(std::string(VS_BIN_DIR) + "/" + name, lone, ec);
  }
  return lone;
}

struct ProcessResult {
  int exit_code = -1;
  std::string output;
};

// Runs program with exactly env as its environment, in cwd, stdout and
// stderr captured.
inline ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& env, const std::string& cwd,
                                const std::string& output_file) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    int fd = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    ExecWithEnvironment(program, args, env);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ProcessResult result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(output_file, std::ios::binary);
  result.output.assign(std::istreambuf_iterator<char>(in), {});
  return result;
}

inline records::QueuedRequest Request(std::string file, std::string user, std::int16_t state, std::int32_t cost = 0,
                                      std::string address = "2:250/101") {
  records::QueuedRequest r;
  r.FileName = std::move(file);
  r.SystemAddress = std::move(address);
  r.UserName = std::move(user);
  r.State = state;
  r.QueuedDay = 100;
  r.Cost = cost;
  return r;
}

template <class Record>
std::string Encoded(const std::vector<Record>& records) {
  return records::EncodeRecords(records);
}

template <class Record>
std::vector<Record> Decoded(const std::string& bytes) {
  std::vector<Record> out;
  for (std::size_t at = 0; at + Record::kSize <= bytes.size(); at += Record::kSize)
    out.push_back(Record::Decode(reinterpret_cast<const platform::Byte*>(bytes.data()) + at));
  return out;
}

class ScanSite {
 public:
  ScanSite() {
    for (const char* d :
         {"DOOR", "INB/SECURE", "RECV", "FDB/IDX", "FDB/HDR", "FDB/TXT", "RASEM", "RA", "WORK", "STUB", "LOG", "MSG"})
      std::filesystem::create_directories(dir_ / d);
    setup.DoorDir = "C:\\DOOR\\";
    setup.LogFileName = "C:\\LOG\\VSD%.LOG";
    setup.InboundDir = "C:\\INB\\";
    setup.SecureInboundDir = "C:\\INB\\SECURE\\";
    setup.ReceivedDir = "C:\\RECV\\";
    setup.FileAreaPath = "C:\\FDB\\";
    setup.RaSemaphoreDir = "C:\\RASEM\\";
    setup.JamBaseName = "C:\\MSG\\FREQ";
    setup.HudsonPath = "C:\\MSG\\";
    setup.MessageBaseType = records::kBaseJam;
    setup.BbsType = records::kBbsRemoteAccess;
    setup.FileArea = 5;
    setup.MessageArea = 3;
    records::FreqSystem system;
    system.ListName = "SYS1";
    system.SystemAddress = "2:250/101";
    system.SystemName = "Remote One";
    systems.push_back(system);
    dir_.Write("STUB/vsdimprt",
               "#!/bin/sh\n"
               "{ for a in \"$@\"; do printf '<%s>' \"$a\"; done; printf '\\n'; cat VOSTRAND.TMP; "
               "printf '\\n----\\n'; } >> \"$VS_STUB_LOG\"\n"
               "rm -f VOSTRAND.TMP\n");
    std::filesystem::permissions(dir_ / "STUB/vsdimprt", std::filesystem::perms::owner_all);
  }

  records::ListEntry Entry(std::string name, std::vector<std::string> lines) {
    records::ListEntry e;
    e.FileName = std::move(name);
    for (std::size_t i = 0; i < lines.size() && i < 4; ++i) e.DescLine(static_cast<int>(i) + 1) = lines[i];
    e.SizeKb = 10;
    return e;
  }

  // Writes setup, systems and list database; the queue and accounts as given.
  void WriteDoor(const std::vector<records::QueuedRequest>& queue, const std::vector<records::ListEntry>& list,
                 const std::vector<records::UserAccount>& accounts = {}) {
    std::string raw(records::SetupRecord::kSize, '\0');
    setup.Encode(reinterpret_cast<platform::Byte*>(raw.data()));
    dir_.Write("DOOR/VSDSETUP.CFG", raw);
    dir_.Write("DOOR/SYSTEM.DAT", Encoded(systems));
    dir_.Write("DOOR/SYS1.DAT", Encoded(list));
    if (!queue.empty()) dir_.Write("DOOR/FREQFILE.DAT", Encoded(queue));
    if (!accounts.empty()) dir_.Write("DOOR/VOSTRAND.USR", Encoded(accounts));
  }

  // poster: use the stub; polyxarc: put the built archive tool on the PATH.
  ProcessResult Scan(bool stub_poster = true, bool polyxarc = false) {
    std::string path;
    if (stub_poster) path += dir_ / "STUB:";
    if (polyxarc) {
      std::error_code ec;
      std::filesystem::create_directories(dir_ / "TOOLS");
      std::filesystem::create_symlink(std::string(VS_BIN_DIR) + "/polyxarc", dir_ / "TOOLS/polyxarc", ec);
      path += dir_ / "TOOLS:";
    }
    path += "/usr/bin:/bin";
    std::vector<std::string> env = {"VOSTRAND_DRIVES=C=" + dir_.path(),     "Vostr=C:\\DOOR", "PATH=" + path,
                                    "VS_STUB_LOG=" + (dir_ / "posted.txt"), "RA=C:\\RA",      "VOSTRAND_LOG_FORM=dos"};
    for (const auto& extra : extra_env) env.push_back(extra);
    return RunProcess(LoneProgram(dir_, "vsdscan"), args, env, dir_ / "WORK", dir_ / "console.txt");
  }

  std::string Read(const std::string& name) const { return dir_.Read(name); }
  void Write(const std::string& name, const std::string& bytes) const { dir_.Write(name, bytes); }
  std::string operator/(const std::string& name) const { return dir_ / name; }
  std::vector<records::QueuedRequest> Queue() const {
    return Decoded<records::QueuedRequest>(Read("DOOR/FREQFILE.DAT"));
  }

  records::SetupRecord setup;
  std::vector<records::FreqSystem> systems;
  std::vector<std::string> extra_env;
  std::vector<std::string> args;  // vsdscan's command line

 private:
  TempDir dir_;
};

}  // namespace vs::testing
