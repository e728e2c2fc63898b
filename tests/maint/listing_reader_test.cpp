// The listing reader: pieces of at most 89 bytes, and the line count in
// eight-byte steps that must agree with them whatever the line lengths.
#include "maint/listing_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file.h"
#include "tests/platform/temp_dir.h"

namespace vs::maint {
namespace {

struct Read {
  std::vector<std::string> pieces;
  std::int64_t whole_lines = 0;  // pieces that begin a line
  std::int64_t counted = 0;
};

Read ReadListing(const std::string& text) {
  testing::TempDir dir;
  dir.Write("LIST.TXT", text);
  platform::File file;
  EXPECT_EQ(file.Open(dir / "LIST.TXT", platform::FlagsForMode("rb")), 0);
  ListingReader reader(file);
  Read read;
  read.counted = reader.CountLines();
  for (std::string_view piece; reader.Next(piece);) {
    read.pieces.emplace_back(piece);
    if (!reader.continues_line()) ++read.whole_lines;
  }
  EXPECT_FALSE(reader.failed());
  return read;
}

TEST(ListingReader, PiecesAndTheLineCountAgree) {
  // Lines of every length around the eight-byte steps and the piece size,
  // more than 255 steps of them, with and without a last line feed.
  std::string lines;
  for (std::size_t length = 0; length < 200; ++length) lines += std::string(length, 'x') + (length % 3 ? "\r\n" : "\n");
  for (const std::string& text : {std::string(), std::string("A"), std::string("\n"), std::string(7, '\n'),
                                  std::string(8, '\n'), std::string(2041, '\n'), lines, lines + "LAST"}) {
    const Read read = ReadListing(text);
    EXPECT_EQ(read.counted, read.whole_lines) << text.size();
    std::string joined;
    for (const std::string& piece : read.pieces) {
      EXPECT_LE(piece.size(), kPieceSize);
      joined += piece;
    }
    EXPECT_EQ(joined, text);
  }
  const Read long_line = ReadListing(std::string(200, 'y') + "\r\n");
  ASSERT_EQ(long_line.pieces.size(), 3u);
  EXPECT_EQ(long_line.pieces[0].size(), kPieceSize);
  EXPECT_EQ(long_line.counted, 1);
}

TEST(ListingReader, AListingThatCannotBeMappedFails) {
  platform::File device;
  ASSERT_EQ(device.Open("/dev/null", platform::FlagsForMode("rb")), 0);
  ListingReader reader(device);
  std::string_view piece;
  EXPECT_FALSE(reader.Next(piece));
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.CountLines(), 0);
}

}  // namespace
}  // namespace vs::maint
