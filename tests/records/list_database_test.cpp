/*
 * Exercises ListDatabase's sequential and numbered reads, FindListEntry's name lookup and the
 * SYSTEM.DAT slot helpers against files built in a temporary directory. Each list file is a run of
 * 221-byte ListEntry images, in one case followed by a partial record. That torn tail is never
 * returned as an entry, whether reached by Next, ReadNumber or SeekNumber.
 */
#include <gtest/gtest.h>

#include "platform/dos_error.h"
#include "records/list_database.h"
#include "records/systems_file.h"
#include "tests/platform/temp_dir.h"

namespace vs::records {
namespace {

ListEntry Entry(const std::string& name, std::int32_t kb = 1) {
  ListEntry e;
  e.FileName = name;
  e.DescLine1 = "about " + name;
  e.SizeKb = kb;
  return e;
}

TEST(ListDatabaseTest, SequentialAndByNumber) {
  testing::TempDir dir;
  dir.Write("HUB.DAT", EncodeRecords(std::vector<ListEntry>{Entry("A.ZIP"), Entry("B.ZIP", 2), Entry("b.zip", 3)}) +
                           std::string(100, 'x'));  // short last record: not an entry
  ListDatabase db;
  // The file was written as HUB.DAT but is opened as hub.dat, so Open must find it whatever the
  // case of the name.
  ASSERT_EQ(db.Open(dir / "hub.dat"), 0);
  EXPECT_EQ(db.Count(), 3);
  ListEntry e;
  std::vector<std::string> names;
  while (db.Next(e)) names.push_back(e.FileName);
  EXPECT_EQ(names, (std::vector<std::string>{"A.ZIP", "B.ZIP", "b.zip"}));
  // Record numbers are one-based: after three entries the next number is 4.
  EXPECT_EQ(db.next_number(), 4);

  ASSERT_TRUE(db.ReadNumber(2, e));
  EXPECT_EQ(e, Entry("B.ZIP", 2));
  EXPECT_EQ(db.next_number(), 3);
  // Record 4 would begin at byte 3 * 221 = 663, where only the 100 torn bytes lie.
  EXPECT_FALSE(db.ReadNumber(4, e));  // only a torn piece there
  EXPECT_FALSE(db.ReadNumber(0, e));
  EXPECT_FALSE(db.ReadNumber(-1, e));
  // A number whose byte offset no file position holds (found by fuzzing).
  EXPECT_FALSE(db.SeekNumber(INT64_MAX / 100));
  // Multiplied by the 221-byte record size, both INT64_MAX / 100 and INT64_MAX pass what a signed
  // 64-bit offset can hold, so neither may wrap into a valid position.
  EXPECT_FALSE(db.ReadNumber(INT64_MAX, e));

  ASSERT_TRUE(db.SeekNumber(3));  // back to a remembered page
  ASSERT_TRUE(db.Next(e));
  EXPECT_EQ(e.FileName, "b.zip");
  EXPECT_FALSE(db.Next(e));
}

TEST(ListDatabaseTest, LookupTakesFirstMatchIgnoringCase) {
  testing::TempDir dir;
  dir.Write("HUB.DAT",
            EncodeRecords(std::vector<ListEntry>{Entry("A.ZIP"), Entry("UNZIP.EXE", 2), Entry("unzip.exe", 3)}));
  // UNZIP.EXE (2 KB) and unzip.exe (3 KB) both match Unzip.exe; the first in file order wins.
  const ListLookup hit = FindListEntry(dir / "HUB.DAT", "Unzip.exe");
  EXPECT_TRUE(hit.found);
  EXPECT_EQ(hit.entry.SizeKb, 2);
  EXPECT_FALSE(FindListEntry(dir / "HUB.DAT", "NONE.ZIP").found);
  dir.Write("EMPTY.DAT", "");
  EXPECT_FALSE(FindListEntry(dir / "EMPTY.DAT", "A.ZIP").found);
  EXPECT_EQ(FindListEntry(dir / "MISSING.DAT", "A.ZIP").error, platform::kDosFileNotFound);
}

TEST(SystemsFileTest, PadReadAndWriteSlots) {
  testing::TempDir dir;
  const std::string path = dir / "SYSTEM.DAT";
  EXPECT_EQ(ReadSystems(path).error, platform::kDosFileNotFound);
  ASSERT_EQ(PadSystemSlots(path), 0);
  // Padding a missing file creates it with 50 zeroed 94-byte slots, 4700 bytes in all.
  EXPECT_EQ(dir.Read("SYSTEM.DAT"), std::string(4700, '\0'));

  FreqSystem hub;
  hub.SystemName = "Hub";
  hub.SystemAddress = "2:250/1";
  hub.SystemFlags = kSysCrash;
  // Slots are counted from 0: slot 3 comes back as read.systems[3], and the slots around it stay
  // empty.
  ASSERT_EQ(WriteSystem(path, 3, hub), 0);
  const SystemsRead read = ReadSystems(path);
  ASSERT_EQ(read.error, 0);
  ASSERT_EQ(read.systems.size(), 50u);
  EXPECT_EQ(read.systems[3], hub);
  EXPECT_EQ(read.systems[2], FreqSystem{});

  // Records beyond the 50th stay as they are.
  dir.Write("SYSTEM.DAT", dir.Read("SYSTEM.DAT") + std::string(94, 'z'));
  ASSERT_EQ(PadSystemSlots(path), 0);
  EXPECT_EQ(dir.Read("SYSTEM.DAT").size(), 51u * 94);
  EXPECT_EQ(dir.Read("SYSTEM.DAT").substr(50 * 94), std::string(94, 'z'));
}

}  // namespace
}  // namespace vs::records
