#include "records/list_entry.h"

#include <algorithm>
#include <cstring>

namespace vs::records {

using namespace platform;

namespace {
constexpr std::size_t kDescOffset = 13;
constexpr std::size_t kSizeOffset = 217;
}  // namespace

const std::string& ListEntry::DescLine(int line) const {
  switch (line) {
    case 1: return DescLine1;
    case 2: return DescLine2;
    case 3: return DescLine3;
    default: return DescLine4;
  }
}

std::string& ListEntry::DescLine(int line) {
  return const_cast<std::string&>(static_cast<const ListEntry&>(*this).DescLine(line));
}

void ListEntry::Encode(Byte* out) const {
  // CONVERT encodes records by the hundred thousand: the text fields are
  // cleared at once, then the texts copied in, each cut to leave its NUL.
  std::memset(out, 0, kSizeOffset);
  const auto copy = [](Byte* field, std::size_t width, const std::string& text) {
    std::copy_n(text.data(), std::min(text.size(), width - 1), field);
  };
  copy(out + 0, kDescOffset, FileName);
  for (int line = 1; line <= 4; ++line) copy(out + kDescOffset + (line - 1) * kDescWidth, kDescWidth, DescLine(line));
  PutI32(out + kSizeOffset, SizeKb);
}

ListEntry ListEntry::Decode(const Byte* in) {
  ListEntry r;
  r.FileName = GetText(in + 0, 13);
  for (int line = 1; line <= 4; ++line)
    r.DescLine(line) = GetText(in + kDescOffset + (line - 1) * kDescWidth, kDescWidth);
  r.SizeKb = GetI32(in + kSizeOffset);
  return r;
}

}  // namespace vs::records
