/*
 * Reads small files in one piece with DOS-style error codes, and splits their text into lines with
 * DOS conventions.
 */
#include "doorkit/read_file.h"

#include "platform/dos_error.h"
#include "platform/file.h"

namespace vs::doorkit {

int ReadWholeFile(std::string_view dos_path, std::string* bytes, std::size_t max_bytes) {
  platform::File file;
  const int rc = file.OpenDos(dos_path, platform::FlagsForMode("rb"));
  if (rc != platform::kDosOk) return rc;
  const std::int64_t size = file.Size();
  // A negative size means the size could not be taken, and it is reported as a read fault.
  if (size < 0) return platform::kDosReadFault;
  // The limit is checked before any allocation, so an oversized file costs no memory.
  if (static_cast<std::uint64_t>(size) > max_bytes) return platform::kDosInvalidParameter;
  bytes->assign(static_cast<std::size_t>(size), '\0');
  // An empty file skips the read and yields an empty string with kDosOk.
  if (size > 0 && !file.ReadExact(bytes->data(), bytes->size())) return platform::kDosReadFault;
  return platform::kDosOk;
}

std::vector<std::string> SplitLines(std::string_view text) {
  const std::size_t eof = text.find('\x1a');
  if (eof != std::string_view::npos) text = text.substr(0, eof);
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // CR followed by LF counts as one end: "a\r\n\nb" gives "a", "", "b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // A last line without an ending is kept, but text that ends in a line end adds no empty line:
  // "a\n" gives just "a".
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace vs::doorkit
