// The poster's text files: the reader's lines, the control lines ("%F",
// "%O" ...) and kludge lines, posted into a base of the format the first
// byte chooses, then read back.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "fuzz/message_base_driver.h"
#include "poster/poster_run.h"
#include "poster/text_reader.h"

using namespace vs;

namespace {

// The first byte modulo 5 picks the format; for example, 7 gives 2, the Hudson layout, and any
// remainder of 4 gives stored messages.
const fuzz::BaseLayout& LayoutFor(std::uint8_t choice) {
  switch (choice % 5) {
    case 0: return fuzz::JamLayout();
    case 1: return fuzz::SquishLayout();
    case 2: return fuzz::HudsonLayout();
    case 3: return fuzz::EzycomLayout();
    default: return fuzz::StoredMsgLayout();
  }
}

void CheckReaderLines(const std::string& path, std::size_t size) {
  poster::TextReader reader;
  if (reader.Open(path) != 0) std::abort();
  std::int64_t last_start = -1;
  // The loop allows at most size + 1 reads, so a reader that never reports the end stops here and
  // is caught just below.
  for (std::size_t lines = 0; lines <= size; ++lines) {
    const std::string line = reader.ReadLine();
    if (!reader.LineRead()) break;
    // Each line must fit the reader's maximum and start strictly after the previous line's start,
    // so no line repeats or goes backward.
    if (line.size() > poster::TextReader::kMaxLine || reader.LineStart() <= last_start) std::abort();
    last_start = reader.LineStart();
  }
  if (reader.LineRead()) std::abort();  // more lines than bytes
  reader.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fuzz::BaseLayout& layout = LayoutFor(data[0]);
  fuzz::ClearScratch();
  const std::string text_path = fuzz::ScratchPath("VOSTRAND.TMP");
  fuzz::WriteFile(text_path, fuzz::AsText(data + 1, size - 1));
  CheckReaderLines(text_path, size);

  // Posting needs an existing base, so failing to make one counts as a failure here, unlike in the
  // damaged-base targets.
  if (!fuzz::OpenOrCreateBase(layout)) std::abort();
  poster::PostSettings settings;
  settings.area_spec = layout.letter + layout.area_prefix + fuzz::ScratchDir() + layout.area_suffix;
  std::ostringstream console;
  // The console output is collected and dropped; only what reaches the base is read back.
  poster::PostTextFile(settings, text_path, console);

  std::unique_ptr<poster::MessageArea> base = fuzz::OpenOrCreateBase(layout);
  if (!base) std::abort();
  // A choice byte of 0 means the base is only read back, with no second post.
  fuzz::ReadWholeBase(*base, 0);
  base->CloseBase();
  return 0;
}
