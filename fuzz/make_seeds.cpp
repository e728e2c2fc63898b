// Writes the binary seeds of the fuzz targets: record files made by the
// records' own encoders, and message bases written by the poster's own
// backends. Usage: fuzz_make_seeds SEED_DIR (fuzz/seeds in the source tree).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "doorkit/drop_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/message_base_driver.h"
#include "platform/ascii_text.h"
#include "platform/bytes.h"
#include "records/freq_system.h"
#include "records/limit_rule.h"
#include "records/list_entry.h"
#include "records/queued_request.h"
#include "records/record_file.h"
#include "records/setup_record.h"
#include "records/user_account.h"

using namespace vs;

namespace {

// Set once in main before any seed is written; every seed lies under it.
std::filesystem::path seed_root;

// Each target gets its own directory; a seed with the same name is overwritten.
void Seed(const std::string& target, const std::string& name, std::string_view bytes) {
  std::filesystem::create_directories(seed_root / target);
  fuzz::WriteFile((seed_root / target / name).string(), bytes);
}

// Some seeds carry a prefix in the form their target reads first. The accounts prefix byte 8 gives
// 8 % 40 = 8 name bytes, which are exactly "Jane Doe".
void RecordSeeds() {
  records::SetupRecord setup;
  setup.HudsonPath = "C:\\BBS\\MSG\\";
  setup.DoorDir = "C:\\VOSTRAND\\";
  setup.SystemName = "Demo BBS";
  setup.SysopName = "Sysop";
  setup.SiteAddress = "2:280/464";
  setup.MessageBaseType = records::kBaseJam;
  setup.LockedBps = "38400";
  for (int day = 0; day < records::kWeekDays; ++day) {
    setup.PagingStart[day] = "08:00";
    setup.PagingEnd[day] = "22:00";
  }
  setup.InactivityTimeout = 300;
  Seed("setup_record", "vsdsetup", EncodeRecords(std::vector{setup}));

  records::FreqSystem system;
  system.ListName = "DEMO";
  system.SystemAddress = "2:280/464";
  system.SystemName = "Demo System";
  system.AllFilesName = "ALLFILES.ZIP";
  // The flags are combined with OR, so one system carries crash, weekly and a day bit together.
  system.SystemFlags = records::kSysCrash | records::kSysWeekly | records::SystemDayBit(3);
  records::FreqSystem point = system;
  // The copy differs only in its address, which has a point and a domain.
  point.SystemAddress = "21:1/100.5@fsxnet";
  Seed("systems", "two", EncodeRecords(std::vector{system, point}));

  records::QueuedRequest request;
  request.FileName = "NODELIST.ZIP";
  request.SystemAddress = "2:280/464";
  request.UserName = "Jane Doe";
  request.Cost = 120;
  records::QueuedRequest sent = request;
  sent.State = records::kStateSent;
  records::QueuedRequest received = request;
  received.State = records::kStateReceived;
  // Four bytes after the last whole record leave a short tail at the end of the queue file.
  Seed("queue", "three", std::string(1, '\x02') + EncodeRecords(std::vector{request, sent, received}) + "torn");

  records::UserAccount account;
  account.UserName = "Jane Doe";
  account.Credits = 500;
  records::UserAccount other = account;
  // This name is exactly 35 characters long, the most a drop file's name may hold.
  other.UserName = "A Caller With A Name Of 35 Letters!";
  Seed("accounts", "two", std::string(1, '\x08') + "Jane Doe" + EncodeRecords(std::vector{account, other}));

  records::LimitRule rule;
  rule.SecurityLevel = 20;
  rule.MaxFreqs = 5;
  records::LimitRule flagged = rule;
  flagged.CheckFlags = 1;
  flagged.FlagsA = 0x81;
  std::string caller(6, '\0');
  platform::PutU16(reinterpret_cast<platform::Byte*>(caller.data()), 20);
  caller[2] = '\x81';
  // The caller has level 20 and 0x81 in the first flag byte, the same value as the flagged rule's
  // FlagsA, and the flagged rule comes first.
  Seed("limits", "two", caller + EncodeRecords(std::vector{flagged, rule}));

  records::ListEntry entry;
  entry.FileName = "NODELIST.ZIP";
  entry.DescLine1 = "The nodelist of zone 2";
  entry.DescLine2 = "updated every Friday";
  entry.SizeKb = 340;
  records::ListEntry small = entry;
  small.FileName = "FILES.BBS";
  std::string number(8, '\0');
  number[0] = 2;
  // Only the first of the eight number bytes is set, to 2.
  Seed("list_database", "two", number + EncodeRecords(std::vector{entry, small}));

  // Each layout gets a zero-filled file of its minimum size with its fields at that layout's
  // offsets. The seed is named by comparing pointers with the classic layout.
  for (const doorkit::ExitInfoLayout* layout : {&doorkit::kExitInfoClassic, &doorkit::kExitInfoRa2}) {
    std::string bytes(layout->min_size, '\0');
    auto* p = reinterpret_cast<platform::Byte*>(bytes.data());
    platform::PutU16(p + doorkit::kExitInfoBaud, 9600);
    platform::PutPascal(p + doorkit::kExitInfoName, 35, "Jane Doe");
    p[layout->attribute] = 0x08;
    p[layout->flags] = 0x81;
    platform::PutU16(p + layout->credit, 1000);
    platform::PutU16(p + layout->security, 20);
    platform::PutU16(p + layout->minutes_left, 60);
    Seed("exitinfo", layout == &doorkit::kExitInfoClassic ? "classic" : "ra2", bytes);
  }
}

// The file the backend wrote under that name in any case.
std::string ReadAnyCase(const std::string& relative) {
  // The search starts at the scratch directory, where the base was written, and walks the relative
  // path one part at a time.
  std::filesystem::path dir = fuzz::ScratchDir();
  for (const auto& part : std::filesystem::path(relative)) {
    std::filesystem::path match = dir / part;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      // Any entry whose name matches without regard to case replaces the exact-case guess.
      if (platform::EqualsIgnoreCase(entry.path().filename().string(), part.string())) match = entry.path();
    }
    dir = match;
  }
  // When nothing matched, the exact-case path is read, and a file that is missing reads as empty.
  return fuzz::ReadFile(dir.string());
}

// The result of SaveNew is returned; callers treat any nonzero value as a failure.
poster::MsgError Post(poster::MessageBase& base, const std::string& to, int lines) {
  base.StartNew();
  base.AddKludge("\x01MSGID: 2:280/464 0badcafe");
  base.AddKludge("\x01PID: Vostrand");
  for (int i = 0; i < lines; ++i)
    base.AddLine("Line " + std::to_string(i) + " of the notice, long enough to wrap " +
                 std::string(static_cast<std::size_t>(i) * 20, 'x'));
  base.PutFrom("Vostrand");
  base.PutTo(to);
  base.PutSubject("Your File Request Has Arrived");
  base.MarkPrivate(true);
  base.PutDate("03-05-95");
  base.PutTime("14:07:09");
  base.MarkLocal(true);
  base.PutOrig({2, 280, 464, 0});
  base.PutDest({2, 280, 464, 1});
  return base.SaveNew();
}

void BaseSeed(const std::string& target, const fuzz::BaseLayout& layout) {
  // Clearing the scratch first keeps the files of one base out of the next base's seed.
  fuzz::ClearScratch();
  {
    std::unique_ptr<poster::MessageArea> base = fuzz::OpenOrCreateBase(layout);
    if (!base) {
      std::fprintf(stderr, "cannot make the %s seed base\n", target.c_str());
      return;
    }
    // A failed post is only reported, and the seeds are still written from whatever files exist.
    if (Post(*base, "Jane Doe", 2) != 0 || Post(*base, "Sysop", 4) != 0 || Post(*base, "Jane Doe", 1) != 0)
      std::fprintf(stderr, "cannot post into the %s seed base\n", target.c_str());
    base->PutLastRead(1, 2);
    base->CloseBase();
  }
  std::vector<std::string> files;
  for (const std::string& name : layout.files) files.push_back(ReadAnyCase(name));
  // Both seeds hold the same files and differ only in their leading byte.
  Seed(target, "three", std::string(1, '\x10') + fuzz::JoinParts(files));
  Seed(target, "three-post", std::string(1, '\x11') + fuzz::JoinParts(files));
}

}  // namespace

// Wrong usage returns 2. The record seeds are written first, then one base after another, each in
// a cleared scratch directory.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: fuzz_make_seeds SEED_DIR\n");
    return 2;
  }
  seed_root = argv[1];
  RecordSeeds();
  BaseSeed("jam_base", fuzz::JamLayout());
  BaseSeed("squish_base", fuzz::SquishLayout());
  BaseSeed("hudson_base", fuzz::HudsonLayout());
  BaseSeed("ezycom_base", fuzz::EzycomLayout());
  BaseSeed("stored_msg_base", fuzz::StoredMsgLayout());
  return 0;
}
