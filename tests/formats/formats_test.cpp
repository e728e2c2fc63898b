/*
 * Pins the text and byte forms of three formats: network addresses read by ParseNetAddress and
 * written by FormatNetAddress, the JAM base and message headers, and the stored message header.
 * Each byte test builds the expected image with Golden, which puts values at fixed offsets in a
 * zero-filled buffer. It then checks Encode against that image and Decode back from it. The
 * fixed-size encoders write into a buffer first filled with 0x55, so any byte an encoder leaves
 * untouched differs from the golden zero and fails the comparison.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/jam_header.h"
#include "formats/net_address.h"
#include "formats/stored_message_header.h"
#include "tests/records/golden.h"

namespace vs::formats {
namespace {

using testing::Golden;

// Each case gives the text, the count of fields ParseNetAddress reports, the address it yields and
// how that address formats. The numbers wrap to 16 bits: 70000 becomes 70000 - 65536 = 4464, and
// "-1" becomes 65535. A leading "$" reads hex, so "$A" is 10. A point of 0 is left out when
// formatting.
TEST(NetAddressTest, ParsesLikeScanfAndFormats) {
  struct Case {
    const char* text;
    int fields;
    NetAddress address;
    const char* formatted;
  } cases[] = {
      {"2:250/123", 3, {2, 250, 123, 0}, "2:250/123"},
      {"1:100/200.5", 4, {1, 100, 200, 5}, "1:100/200.5"},
      {"2:250", 2, {2, 250, 0, 0}, "2:250/0"},
      {"", 0, {}, "0:0/0"},
      {"garbage", 0, {}, "0:0/0"},
      {"3:  4/5", 3, {3, 4, 5, 0}, "3:4/5"},
      {"70000:1/1", 3, {4464, 1, 1, 0}, "4464:1/1"},
      {"2:250/123.0", 4, {2, 250, 123, 0}, "2:250/123"},
      {"2:250/123 ", 3, {2, 250, 123, 0}, "2:250/123"},
      // A domain or other text after a number ends the reading there.
      {"2:250/123@fidonet", 3, {2, 250, 123, 0}, "2:250/123"},
      {"2:250/1x3.4", 3, {2, 250, 1, 0}, "2:250/1"},
      {"2/250", 1, {2, 0, 0, 0}, "2:0/0"},
      {"2:/5", 1, {2, 0, 0, 0}, "2:0/0"},
      {"$A:-1/+7", 3, {10, 65535, 7, 0}, "10:65535/7"},
  };
  // The address starts default-constructed, so the cases that read 0 fields expect it to stay at
  // that value, which formats as "0:0/0".
  for (const Case& c : cases) {
    NetAddress a;
    EXPECT_EQ(ParseNetAddress(c.text, a), c.fields) << c.text;
    EXPECT_EQ(a, c.address) << c.text;
    EXPECT_EQ(FormatNetAddress(a), c.formatted) << c.text;
  }
}

// With defaults given, the parts the text leaves off are taken from them. "101" is a node under
// the default zone and net, "3:77" replaces the zone and the node but keeps the default net, and
// ".5" replaces only the point. The point is never inherited: "" and "250/101" both end with point
// 0.
TEST(NetAddressTest, RelativeTextTakesOmittedPartsFromTheDefaults) {
  struct Case {
    const char* text;
    NetAddress defaults;
    NetAddress expected;
  } cases[] = {
      {"2:250/101.5", {}, {2, 250, 101, 5}},
      {"101", {2, 250, 0, 0}, {2, 250, 101, 0}},
      {"3:77", {2, 250, 0, 0}, {3, 250, 77, 0}},
      {"250/101", {2, 1, 1, 1}, {2, 250, 101, 0}},
      {".5", {2, 250, 9, 4}, {2, 250, 9, 5}},
      {"", {2, 250, 9, 4}, {2, 250, 9, 0}},
      {" 1:2/3 ", {}, {1, 2, 3, 0}},
      {"$1f:2/3", {}, {31, 2, 3, 0}},
      // What is not a number is 0; an empty net too, unlike an empty node.
      {"/101", {2, 250, 0, 0}, {2, 0, 101, 0}},
      {"1:2/3.x", {}, {1, 2, 3, 0}},
      {"a:2/3", {9, 9, 9, 9}, {0, 2, 3, 0}},
      {"1:2/3x", {9, 9, 9, 9}, {1, 2, 0, 0}},
      // A part out of order ends the reading.
      {"1:2:3", {9, 9, 9, 9}, {1, 9, 9, 0}},
  };
  for (const Case& c : cases) {
    // Every field is preset to 7, so a passing case shows that no field keeps its prior value;
    // each comes from the text, the defaults or 0.
    NetAddress a{7, 7, 7, 7};
    ParseNetAddress(c.text, a, &c.defaults);
    EXPECT_EQ(a, c.expected) << c.text;
  }
}

// PointText::kAlways writes ".0" even for a point of 0, and 65535 is the largest zone a 16-bit
// field holds.
TEST(NetAddressTest, PointAlwaysWrittenWhenAsked) {
  EXPECT_EQ(FormatNetAddress({2, 250, 101, 0}, PointText::kAlways), "2:250/101.0");
  EXPECT_EQ(FormatNetAddress({2, 250, 101, 5}, PointText::kAlways), "2:250/101.5");
  EXPECT_EQ(FormatNetAddress({65535, 0, 0, 0}, PointText::kAlways), "65535:0/0.0");
}

// The word at offset 16 comes out as all ones without the test setting it, so the encoder supplies
// it as a default. reserved[999] lands at byte 1023, so reserved begins at offset 1023 - 999 = 24.
TEST(JamHeaders, BaseHeaderGoldenBytesAndReservedKept) {
  JamBaseHeader header;
  header.date_created = 0x12345678;
  header.mod_counter = 7;
  header.active_msgs = 5;
  header.base_msg_num = 3;
  header.reserved[999] = 0xAB;
  const Golden golden = Golden(jam::kBaseHeaderSize)
                            .Text(0, std::string("JAM\0", 4))
                            .U32(4, 0x12345678)
                            .U32(8, 7)
                            .U32(12, 5)
                            .U32(16, 0xFFFFFFFF)
                            .U32(20, 3)
                            .U8(1023, 0xAB);
  std::string bytes(jam::kBaseHeaderSize, '\x55');
  header.Encode(reinterpret_cast<std::uint8_t*>(bytes.data()));
  EXPECT_EQ(bytes, golden.bytes());

  JamBaseHeader read;
  ASSERT_TRUE(JamBaseHeader::Decode(golden.data(), read));
  EXPECT_EQ(read.base_msg_num, 3u);
  EXPECT_EQ(read.active_msgs, 5u);
  EXPECT_EQ(read.reserved[999], 0xAB);
  // An all-zero image lacks the "JAM\0" signature, and Decode must refuse it.
  EXPECT_FALSE(JamBaseHeader::Decode(Golden(jam::kBaseHeaderSize).data(), read)) << "no signature";
}

// The fixed part is 76 bytes, and each subfield adds 8 bytes of header plus its data. "Jane" takes
// 8 + 4 = 12 bytes and "2:1/2 ab" takes 8 + 8 = 16, so the subfield length at offset 8 is 12 + 16
// = 28. reply_to of -2 is stored as 0xFFFFFFFE. The unset words at 16, 20 and 68 come out as all
// ones.
TEST(JamHeaders, MessageHeaderGoldenBytes) {
  JamMessageHeader header;
  header.reply_to = -2;
  header.date_written = 0x01020304;
  header.message_number = 9;
  header.attribute = jam::kLocal | jam::kPrivate | jam::kTypeLocal;
  header.text_offset = 100;
  header.text_length = 42;
  header.cost = 0x1234;
  ASSERT_TRUE(header.AddSubfield(jam::kReceiverName, "Jane"));
  ASSERT_TRUE(header.AddSubfield(jam::kMsgId, "2:1/2 ab"));
  const Golden golden = Golden(76 + 12 + 16)
                            .Text(0, std::string("JAM\0", 4))
                            .U16(4, 1)
                            .U32(8, 28)
                            .U32(16, 0xFFFFFFFF)
                            .U32(20, 0xFFFFFFFF)
                            .U32(24, 0xFFFFFFFE)
                            .U32(36, 0x01020304)
                            .U32(48, 9)
                            .U32(52, 0x00800005)
                            .U32(60, 100)
                            .U32(64, 42)
                            .U32(68, 0xFFFFFFFF)
                            .U32(72, 0x1234)
                            .U16(76, 3)
                            .U32(80, 4)
                            .Text(84, "Jane")
                            .U16(88, 4)
                            .U32(92, 8)
                            .Text(96, "2:1/2 ab");
  const std::vector<std::uint8_t> bytes = header.Encode();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), golden.bytes());

  JamMessageHeader read;
  // Decoding the golden image and encoding again must reproduce the same bytes, so no field is
  // lost on the round trip.
  ASSERT_TRUE(JamMessageHeader::Decode(golden.data(), golden.bytes().size(), read));
  EXPECT_EQ(read.Encode(), bytes);
}

// Each subfield counts 8 header bytes plus its data. 3000 + 8 = 3008, and adding 984 + 8 = 992
// would make exactly 4000, which is refused. 983 + 8 = 991 gives 3999, which is accepted, so the
// total must stay below 4000.
TEST(JamHeaders, SubfieldRoomAndDamagedLengths) {
  JamMessageHeader header;
  EXPECT_TRUE(header.AddSubfield(jam::kFtsKludge, std::string(3000, 'a')));
  EXPECT_FALSE(header.AddSubfield(jam::kFtsKludge, std::string(984, 'b'))) << "would reach 4000";
  EXPECT_TRUE(header.AddSubfield(jam::kFtsKludge, std::string(983, 'c')));
  EXPECT_EQ(header.subfield_length, 3008u + 991u);

  // SubfieldLen beyond the bytes at hand, and a subfield whose DatLen runs
  // past SubfieldLen: only the whole subfields before it are read.
  std::vector<std::uint8_t> bytes = JamMessageHeader{}.Encode();
  JamMessageHeader two;
  two.AddSubfield(jam::kSenderName, "Ann");
  two.AddSubfield(jam::kSubject, "Files");
  const std::vector<std::uint8_t> damaged = [&] {
    std::vector<std::uint8_t> b = two.Encode();
    b[8] = 0xFF;            // SubfieldLen claims far more
    b[76 + 11 + 4] = 0x70;  // the second DatLen runs past the end
    return b;
  }();
  JamMessageHeader read;
  ASSERT_TRUE(JamMessageHeader::Decode(damaged.data(), damaged.size(), read));
  ASSERT_EQ(read.subfields.size(), 1u);
  EXPECT_EQ(read.subfields[0].data, "Ann");
  // 75 bytes is one short of the 76-byte fixed header.
  EXPECT_FALSE(JamMessageHeader::Decode(bytes.data(), 75, read)) << "shorter than the fixed header";
  bytes[0] = 'X';
  EXPECT_FALSE(JamMessageHeader::Decode(bytes.data(), bytes.size(), read)) << "no signature";
}

// The from field holds 35 characters and a NUL, so 40 'F's are cut to 35. Bytes 176 to 183 hold
// either four 16-bit fields (dest_zone, orig_zone, dest_point, orig_point) or two 32-bit stamps
// after SetStamps, and this test checks both readings.
TEST(StoredMessageHeader, GoldenBytesBothReadingsOfBytes176To183) {
  StoredMessageHeader header;
  header.from = std::string(40, 'F');  // cut to 35 and a NUL
  header.to = "Sysop";
  header.subject = "FILES";
  header.date_time = "05 Mar 95  14:07:00";
  header.dest_node = 101;
  header.orig_node = 100;
  header.cost = 3;
  header.orig_net = 250;
  header.dest_net = 251;
  header.dest_zone = 2;
  header.orig_zone = 1;
  header.dest_point = 5;
  header.orig_point = 6;
  header.reply_to = 7;
  header.attribute = stored_message::kLocal | stored_message::kFileRequest;
  header.next_reply = 8;
  const Golden golden = Golden(stored_message::kHeaderSize)
                            .Text(0, std::string(35, 'F'))
                            .Text(36, "Sysop")
                            .Text(72, "FILES")
                            .Text(144, "05 Mar 95  14:07:00")
                            .U16(166, 101)
                            .U16(168, 100)
                            .U16(170, 3)
                            .U16(172, 250)
                            .U16(174, 251)
                            .U16(176, 2)
                            .U16(178, 1)
                            .U16(180, 5)
                            .U16(182, 6)
                            .U16(184, 7)
                            .U16(186, 0x0900)
                            .U16(188, 8);
  std::string bytes(stored_message::kHeaderSize, '\x55');
  header.Encode(reinterpret_cast<std::uint8_t*>(bytes.data()));
  EXPECT_EQ(bytes, golden.bytes());

  const StoredMessageHeader read = StoredMessageHeader::Decode(golden.data());
  EXPECT_EQ(read.from, std::string(35, 'F'));
  EXPECT_EQ(read.date_time, "05 Mar 95  14:07:00");
  EXPECT_EQ(read.dest_zone, 2);
  EXPECT_EQ(read.attribute, 0x0900);
  EXPECT_EQ(read.next_reply, 8);

  // SetStamps writes over the same eight bytes as the zone and point fields, so the stamped image
  // is the golden with only offsets 176 and 180 replaced. StampWritten reads the first of those
  // words back.
  header.SetStamps(0x11112222, 0x33334444);
  header.Encode(reinterpret_cast<std::uint8_t*>(bytes.data()));
  const Golden stamped = Golden(golden).U32(176, 0x11112222).U32(180, 0x33334444);
  EXPECT_EQ(bytes, stamped.bytes());
  EXPECT_EQ(StoredMessageHeader::Decode(stamped.data()).StampWritten(), 0x11112222u);
}

}  // namespace
}  // namespace vs::formats
