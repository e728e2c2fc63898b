#pragma once
// A door installation in a scratch directory for vsdmaint: drive C: mapped
// onto it, the setup record written with the records API, a stub poster that
// records its arguments and the notice, and the program run as a process or
// in-process (for the tests that fix the clock).
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "records/freq_system.h"
#include "records/list_entry.h"
#include "records/setup_record.h"
#include "records/user_account.h"
#include "frame/frame.h"
#include "tests/scanner/scan_fixture.h"

namespace vs::testing {

// Noon local time of the date, for the injected clock.
inline std::time_t LocalDate(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

class MaintSite {
 public:
  MaintSite() {
    for (const char* d : {"DOOR", "LOG", "NET", "STUB", "WORK"}) std::filesystem::create_directories(dir_ / d);
    setup.DoorDir = "C:\\DOOR\\";
    setup.LogFileName = "C:\\LOG\\VSD%.LOG";
    setup.NetmailDir = "C:\\NET\\";
    setup.RescanSemaphore = "C:\\NET\\RESCAN.NOW";
    setup.SiteAddress = "2:250/1";
    setup.SystemName = "Test BBS";
    setup.JamBaseName = "C:\\MSG\\FREQ";
    setup.MessageBaseType = records::kBaseJam;
    dir_.Write("STUB/vsdimprt",
               "#!/bin/sh\n"
               "{ for a in \"$@\"; do printf '<%s>' \"$a\"; done; printf '\\n'; cat VOSTRAND.TMP; "
               "printf '\\n----\\n'; } >> \"$VS_STUB_LOG\"\n"
               "rm -f VOSTRAND.TMP\n");
    std::filesystem::permissions(dir_ / "STUB/vsdimprt", std::filesystem::perms::owner_all);
    // Set up, with no system yet: PACK without a systems file is a failure.
    dir_.Write("DOOR/SYSTEM.DAT", "");
  }

  void WriteSetup() const {
    std::string raw(records::SetupRecord::kSize, '\0');
    setup.Encode(reinterpret_cast<platform::Byte*>(raw.data()));
    dir_.Write("DOOR/VSDSETUP.CFG", raw);
  }

  std::vector<std::string> Environment() const {
    return {"VOSTRAND_DRIVES=C=" + dir_.path(),     "Vostr=C:\\DOOR", "PATH=" + (dir_ / "STUB") + ":/usr/bin:/bin",
            "VS_STUB_LOG=" + (dir_ / "posted.txt"), "LANG=C",         "VOSTRAND_LOG_FORM=dos"};
  }

  // vsdmaint with the arguments, in WORK; console is stdout and stderr.
  ProcessResult Run(const std::vector<std::string>& args) const {
    WriteSetup();
    return RunProcess(Program(), args, Environment(), dir_ / "WORK", dir_ / "console.txt");
  }

  // vsdmaint alone in a directory, so that the stub poster is the one found.
  std::string Program() const { return LoneProgram(dir_, "vsdmaint"); }

  // The same run in this process, on a frame whose console goes to a file:
  // for tests that fix the clock. The working directory is WORK meanwhile.
  int RunInProcess(const std::function<int(frame::BatchFrame&)>& command, std::string* console = nullptr) {
    WriteSetup();
    for (const std::string& variable : Environment()) {
      const std::size_t equals = variable.find('=');
      setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    const std::string old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_ / "WORK");
    std::FILE* out = std::fopen((dir_ / "console.txt").c_str(), "wb");
    int exit_code = -1;
    {
      frame::BatchFrame frame(frame::BatchProgram::kMaintenance,
                              frame::Console(out, false, frame::ConsoleText::kCp437));
      frame.run_program = [this](const std::string& program, const std::vector<std::string>& args) {
        posted_args.push_back(args);
        posted_texts.push_back(Read("WORK/VOSTRAND.TMP"));
        if (poster_fails) {
          platform::SpawnResult failed;
          failed.error = ENOENT;
          return failed;
        }
        std::filesystem::remove(dir_ / "WORK/VOSTRAND.TMP");
        platform::SpawnResult started;
        started.started = true;
        started.exit_code = 0;
        (void)program;
        return started;
      };
      frame::StartUpResult start = frame::StartUp(frame);
      exit_code = start.go_on ? command(frame) : start.exit_code;
    }
    std::fclose(out);
    std::filesystem::current_path(old_cwd);
    if (console != nullptr) *console = Read("console.txt");
    return exit_code;
  }

  std::string Log() const { return Read("LOG/VSD001.LOG"); }
  std::string Read(const std::string& name) const { return dir_.Read(name); }
  void Write(const std::string& name, const std::string& bytes) const { dir_.Write(name, bytes); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  std::string operator/(const std::string& name) const { return dir_ / name; }

  records::SetupRecord setup;
  // In-process runs: every poster start (arguments, notice text), and
  // whether the start fails.
  std::vector<std::vector<std::string>> posted_args;
  std::vector<std::string> posted_texts;
  bool poster_fails = false;

 private:
  TempDir dir_;
};

}  // namespace vs::testing
