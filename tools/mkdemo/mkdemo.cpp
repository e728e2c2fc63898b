// mkdemo DIR [DISPLAY_DIR]: lays out a demo door directory in DIR (created
// when missing): setup record, door kit settings, four remote systems with
// list databases of realistic size, limits, an empty request queue, a small
// local file area, an empty JAM base for the callers' notices, and the logon
// and help screens copied from DISPLAY_DIR (the installed ones by default).
// The directory stands for drive C: (VOSTRAND_DRIVES="C=DIR").
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/jam_header.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/group_mode.h"
#include "records/freq_system.h"
#include "records/limit_rule.h"
#include "records/record_file.h"
#include "records/setup_record.h"
#include "tools/mkdemo/demo_lists.h"

namespace {

using vs::platform::Byte;

// Each file is opened with "wb", so it is created or truncated. An open or write failure prints a
// message; a failed Close only returns false.
bool WriteFile(const std::string& name, const std::string& bytes) {
  vs::platform::File file;
  if (file.OpenDos(name, vs::platform::FlagsForMode("wb")) != 0 || !file.Write(bytes)) {
    std::fprintf(stderr, "mkdemo: cannot write %s\n", name.c_str());
    return false;
  }
  return file.Close() == 0;
}

// Every path is in DOS form on drive C:, which stands for DIR. The directories named here are the
// ones main creates. JamBaseName matches the MSGS\FREQ.* files that main writes, and FileAreaPath
// matches FILEDIRS.LST.
vs::records::SetupRecord DemoSetup() {
  vs::records::SetupRecord setup;
  setup.JamBaseName = "C:\\MSGS\\FREQ";
  setup.NetmailDir = "C:\\NETMAIL\\";
  setup.DoorDir = "C:\\";
  setup.LogFileName = "C:\\VSD%.LOG";
  setup.InboundDir = "C:\\INBOUND\\";
  setup.SecureInboundDir = "C:\\INBOUND\\SECURE\\";
  setup.ReceivedDir = "C:\\FILES\\FREQ\\";
  setup.RescanSemaphore = "C:\\NETMAIL\\RESCAN.NOW";
  setup.FileAreaPath = "C:\\FILEDIRS.LST";
  setup.SystemName = "Vostrand Demo BBS";
  setup.SysopName = "Demo Sysop";
  setup.Phone = "(555)555-0100";
  setup.SiteAddress = "2:250/100";
  setup.MessageBaseType = vs::records::kBaseJam;
  setup.BbsType = vs::records::kBbsOthers;
  setup.MaxFreqsPerDay = 10;
  setup.CostPer100K = 5;
  // Each weekday gets the same paging hours. kDoorConfig repeats these hours, the page duration
  // and the inactivity timeout, so a change here needs the same change there.
  for (int day = 0; day < vs::records::kWeekDays; ++day) {
    setup.PagingStart[day] = "08:00";
    setup.PagingEnd[day] = "22:00";
  }
  setup.PageDuration = 10;
  setup.InactivityTimeout = 300;
  setup.KeepDays = 7;
  setup.ChatUserFg = 1;
  setup.ChatSysopFg = 2;
  return setup;
}

// Lines end in CR LF, as DOS text does.
const char* kDoorConfig =
    "SystemName  Vostrand Demo BBS\r\nSysopName  Demo Sysop\r\nDoorDir C:\\\r\nSwappingDisable  "
    "\r\nSundayPagingHours   08:00 22:00\r\nMondayPagingHours   08:00 22:00\r\nTuesdayPagingHours   08:00 22:00"
    "\r\nWednesdayPagingHours   08:00 22:00\r\nThursdayPagingHours   08:00 22:00"
    "\r\nFridayPagingHours   08:00 22:00\r\nSaturdayPagingHours   08:00 22:00\r\nPageDuration 10 "
    "\r\nInactivityTimeout 300\r\nChatUserColour  blue on black\r\nChatSysopColour  green on black"
    // A line the sysop appends with >> must not join the last one.
    "\r\n";

// The header of a JAM base without messages, made now.
std::string EmptyJamBaseHeader() {
  // The creation time is narrowed to 32 bits, the width the header stores.
  vs::formats::JamBaseHeader header;
  header.date_created = static_cast<std::uint32_t>(vs::platform::Now());
  // The buffer is zero-filled at the header's size before Encode fills in the fields.
  std::string bytes(vs::formats::jam::kBaseHeaderSize, '\0');
  header.Encode(reinterpret_cast<std::uint8_t*>(bytes.data()));
  return bytes;
}

// The logon and help screens the door shows, as installed.
constexpr const char* kDisplayFiles[] = {"Vostrand.ANS", "Vostrand.ASC", "VSDHELP.ANS",
                                         "VSDHELP.ASC",  "VSDHELPT.ANS", "VSDHELPT.ASC"};

// Each screen is copied under its bare name into the current directory. This only lands in DIR
// after main's chdir. Existing copies are overwritten, so a rerun works, and the first failed copy
// ends the loop.
bool CopyDisplayFiles(const std::filesystem::path& from) {
  for (const char* name : kDisplayFiles) {
    std::error_code error;
    std::filesystem::copy_file(from / name, name, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
      std::fprintf(stderr, "mkdemo: cannot copy %s: %s\n", (from / name).c_str(), error.message().c_str());
      return false;
    }
    vs::platform::ShareWithDirectoryGroup(name);
  }
  return true;
}

// One remote system. list_name also names its list database (list_name plus ".DAT"), and entries
// is how many records that database gets.
struct DemoSystem {
  const char* list_name;
  const char* address;
  const char* name;
  const char* all_files;
  std::uint16_t flags;
  std::int32_t min_security;
  std::size_t entries;
};

// ELITE asks for security 100, which is the level of the highest limit rule. RETRO and ELITE have
// no all-files name.
constexpr DemoSystem kSystems[] = {
    {"TSN", "2:250/200", "The Shareware Network HQ", "FILES", vs::records::kSysCrash | vs::records::kSysWeekly, 0,
     40000},
    {"FOSSIL", "2:250/301", "Fossil Pit BBS", "ALLFILES", vs::records::kSysHold | vs::records::kSysWeekly, 0, 12000},
    {"RETRO", "1:229/426", "Retro Archive (zone 1)", "", vs::records::kSysWeekly, 0, 6000},
    {"ELITE", "2:250/7.1", "Elite Members Only", "", vs::records::kSysWeekly, 100, 2500},
};

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count exits with 2; every other failure exits with 1.
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: mkdemo DIR [DISPLAY_DIR]\n");
    return 2;
  }
  // Taken before the change of directory, so that a relative one works.
  const std::filesystem::path display_dir =
      std::filesystem::absolute(argc == 3 ? std::filesystem::path(argv[2]) : std::filesystem::path(VS_DISPLAY_DIR));
  int made = 0;
  // The subdirectories are made in order, and the first failure stops the loop.
  for (const char* sub : {"NETMAIL", "INBOUND/SECURE", "FILES/FREQ", "FILES/UTIL", "MSGS"}) {
    made = vs::platform::MakeSharedDirectories((std::filesystem::path(argv[1]) / sub).string());
    if (made != 0) break;
  }
  // The chdir is required because every later file name is relative to DIR.
  if (made != 0 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "mkdemo: cannot use directory %s\n", argv[1]);
    return 1;
  }

  // The record goes into a zeroed buffer of exactly SetupRecord::kSize bytes.
  std::string setup(vs::records::SetupRecord::kSize, '\0');
  DemoSetup().Encode(reinterpret_cast<Byte*>(setup.data()));

  std::vector<vs::records::FreqSystem> systems;
  // Each system takes the next seed: TSN 1995, FOSSIL 1996, RETRO 1997, ELITE 1998. The lists
  // differ from one another, yet a rerun reproduces them byte for byte.
  std::uint64_t seed = 1995;
  for (const DemoSystem& demo : kSystems) {
    vs::records::FreqSystem system;
    system.ListName = demo.list_name;
    system.SystemAddress = demo.address;
    system.SystemName = demo.name;
    system.AllFilesName = demo.all_files;
    system.SystemFlags = demo.flags;
    system.MinSecurity = demo.min_security;
    systems.push_back(system);
    // For example, TSN gets TSN.DAT with 40000 entries.
    if (vs::demo::WriteListDatabase(std::string(demo.list_name) + ".DAT", seed++, demo.entries) != 0) {
      std::fprintf(stderr, "mkdemo: cannot write the list of %s\n", demo.name);
      return 1;
    }
  }

  // Each rule pairs a security level with a daily request count: 10 gets 3, 20 gets 5, 100 gets
  // 20.
  std::vector<vs::records::LimitRule> limits(3);
  limits[0].SecurityLevel = 10;
  limits[0].MaxFreqs = 3;
  limits[1].SecurityLevel = 20;
  limits[1].MaxFreqs = 5;
  limits[2].SecurityLevel = 100;
  limits[2].MaxFreqs = 20;

  // The && chain stops at the first failed step, and files written before it stay in place.
  // FREQFILE.DAT is the empty request queue. FILEDIRS.LST names the single file area whose
  // FILES.BBS is written next.
  const bool ok = WriteFile("VSDSETUP.CFG", setup) && WriteFile("VOSTRAND.CFG", kDoorConfig) &&
                  WriteFile("SYSTEM.DAT", vs::records::EncodeRecords(systems)) &&
                  WriteFile("LIMITS.VSD", vs::records::EncodeRecords(limits)) && WriteFile("FREQFILE.DAT", "") &&
                  WriteFile("FILEDIRS.LST", "C:\\FILES\\UTIL\r\n") &&
                  WriteFile("FILES\\UTIL\\FILES.BBS",
                            "PKZ204G.EXE   PKZIP 2.04g, the archiver everybody uses\r\n"
                            "THEDRAW5.ZIP  TheDraw ANSI screen editor\r\n") &&
                  // The notice base the setup record names: every notice fails without it.
                  WriteFile("MSGS\\FREQ.JHR", EmptyJamBaseHeader()) && WriteFile("MSGS\\FREQ.JDT", "") &&
                  WriteFile("MSGS\\FREQ.JDX", "") && WriteFile("MSGS\\FREQ.JLR", "") && CopyDisplayFiles(display_dir);
  if (!ok) return 1;
  std::printf("Demo door directory ready in %s\n", argv[1]);
  return 0;
}
