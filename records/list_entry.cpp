#include "records/list_entry.h"

namespace vs::records {

using namespace platform;

namespace {
constexpr std::size_t kDescOffset = 13;
}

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
  PutText(out + 0, 13, FileName);
  for (int line = 1; line <= 4; ++line)
    PutText(out + kDescOffset + (line - 1) * kDescWidth, kDescWidth, DescLine(line));
  PutI32(out + 217, SizeKb);
}

ListEntry ListEntry::Decode(const Byte* in) {
  ListEntry r;
  r.FileName = GetText(in + 0, 13);
  for (int line = 1; line <= 4; ++line)
    r.DescLine(line) = GetText(in + kDescOffset + (line - 1) * kDescWidth, kDescWidth);
  r.SizeKb = GetI32(in + 217);
  return r;
}

}  // namespace vs::records
