#pragma once
// Whole small files (drop files, VOSTRAND.CFG) read by DOS path text.
#include <string>
#include <string_view>
#include <vector>

namespace vs::doorkit {

// Result: 0 or a DosError (kDosFileNotFound when missing). Files larger than
// max_bytes are refused with kDosInvalidParameter rather than read.
int ReadWholeFile(std::string_view dos_path, std::string* bytes, std::size_t max_bytes = 1 << 20);

// Splits text into lines at CR LF, lone LF or lone CR; a DOS end-of-file
// byte (0x1A) ends the text.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace vs::doorkit
