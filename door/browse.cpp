/*
 * Runs the door's file-list screens: paging through the list, adding a file by its name, and
 * searching by file name or keyword. Each screen opens the current system's list database through
 * state.list and closes it again when it opened. A file the caller picks goes through TryTag and
 * ShowTagOutcome. Long reads show a ProgressMark, a character that backspaces over itself on each
 * step and switches between two marks as its count turns.
 */
#include "door/browse.h"

#include <cstdlib>
#include <optional>

#include "cp437/letter_case.h"
#include "door/keyword_finder.h"
#include "door/list_match.h"
#include "door/prompts.h"
#include "door/tagging.h"
#include "door/system_select.h"
#include "doorkit/kit.h"

namespace vs::door {

using namespace vs::doorkit;
using records::ListEntry;

namespace {

constexpr int kPageLines = 18;
constexpr std::int64_t kLastRecordNumber = 32767;
constexpr std::size_t kRecord = ListEntry::kSize;

bool OpenList(DoorState& state) {
  if (state.list.Open(ListDatabaseName(state.Current())) == 0) return true;
  KitPrint(state.kit, "\n\r `bright red`ERROR:`bright white` Error open file list for %s",
           state.Current().SystemName.c_str());
  KitPrint(state.kit, "\n\r Press [AnyKey] to exit to Main Menu");
  WaitAnyKey(state.kit);
  return false;
}

bool TaggedAsNew(const DoorState& state, const std::string& name) {
  for (const TaggedRequest& entry : state.RequestList)
    if (entry.State == kTagNew && cp437::SameIgnoringCase(entry.FileName, name)) return true;
  return false;
}

// Unlike TaggedAsNew, a request in any state counts. The searches use this one, while the view and
// tag-by-number use the other.
bool TaggedInAnyState(const DoorState& state, const std::string& name) {
  for (const TaggedRequest& entry : state.RequestList)
    if (cp437::SameIgnoringCase(entry.FileName, name)) return true;
  return false;
}

// Description lines 2-4 that are not empty, under the first one.
int ShowMoreLines(Kit& kit, const ListEntry& entry, int indent) {
  // Returns how many lines it printed, so the view can count them towards kPageLines.
  int shown = 0;
  for (int line = 2; line <= 4; ++line) {
    if (entry.DescLine(line).empty()) continue;
    KitPrint(kit, "\n\r%-*s %s", indent, "", entry.DescLine(line).c_str());
    ++shown;
  }
  return shown;
}

void TagByNumber(DoorState& state, std::int64_t number) {
  ListEntry entry;
  if (!state.list.ReadNumber(number, entry)) return;
  if (TaggedAsNew(state, entry.FileName)) {
    KitPrint(state.kit, "\n\r`bright yellow` %s `bright white`already tagged, press [AnyKey]", entry.FileName.c_str());
    WaitAnyKey(state.kit);
    return;
  }
  ShowTagOutcome(TagCommand::kView, TryTag(state, entry), state);
}

}  // namespace

// Returns the lines the entry took: one plus the further description lines. An indent of 27 plus
// the format's own blank puts those lines under the first description, which starts after 7 + 13 +
// 5 + 3 = 28 visible columns of number, name and size.
int ShowViewLine(Kit& kit, const ListEntry& entry, long number, bool tagged, bool new_line) {
  const char* start = new_line ? "\n\r" : "";
  if (tagged)
    KitPrint(kit, "%s`bright red`TAGGED `bright white`%-12s `bright cyan`%5ld`bright white`Kb `bright green`%s", start,
             entry.FileName.c_str(), static_cast<long>(entry.SizeKb), entry.DescLine1.c_str());
  else
    KitPrint(kit, "%s`bright yellow`%-6ld `bright white`%-12s `bright cyan`%5ld`bright white`Kb `bright green`%s",
             start, number, entry.FileName.c_str(), static_cast<long>(entry.SizeKb), entry.DescLine1.c_str());
  return 1 + ShowMoreLines(kit, entry, 27);
}

std::string ReadViewAnswer(Kit& kit) {
  KitPrint(
      kit,
      "\n\r `brigth white`Enter `bright yellow`File # `bright white`to tag, [`bright yellow`0`bright white`] to STOP "
      "or [`bright yellow`ENTER`bright white`] to continue> ");
  return ReadField(kit, 5, '0', '9');
}

void ProgressMark::Step() {
  // The backspace draws each mark over the last one: a red * while the count rises, a yellow +
  // while it falls.
  KitPrint(kit_, up_ ? "\b`bright red`*" : "\b`bright yellow`+");
  Turn();
}

void ProgressMark::Advance(std::int64_t records) {
  if (records <= 0) return;
  // The marks come round every twenty records.
  for (std::int64_t quiet = (records - 1) % 20; quiet > 0; --quiet) Turn();
  Step();
}

void ProgressMark::Turn() {
  if (up_) {
    if (++count_ >= 10) up_ = false;
  } else {
    if (--count_ <= 0) up_ = true;
  }
}

void ViewList(DoorState& state) {
  KitLog(state.kit, "Performing File Listing Viewing");
  if (!OpenList(state)) return;
  std::int64_t page_start = 1;
  for (;;) {
    KitClearScreen(state.kit);
    state.list.SeekNumber(page_start);
    int lines = 0;
    ListEntry entry;
    while (lines < kPageLines && state.list.Next(entry)) {
      // next_number() already points past the entry just read, so one less is that entry's record
      // number.
      const long number = static_cast<long>(state.list.next_number() - 1);
      lines += ShowViewLine(state.kit, entry, number, TaggedAsNew(state, entry.FileName));
    }
    // TagByNumber reads another record, so the end flag and the next page's start are saved before
    // the answer is handled.
    const bool at_end = state.list.AtEnd();
    const std::int64_t next_page = state.list.next_number();
    const std::string answer = ReadViewAnswer(state.kit);
    // ENTER moves to the next page, or leaves the view when this page reached the end of the list.
    if (answer.empty()) {
      if (at_end) break;
      page_start = next_page;
      continue;
    }
    const long number = std::strtol(answer.c_str(), nullptr, 10);
    // An answer of 0 leaves the view. Any other number tags that record and shows the same page
    // again, since page_start is unchanged.
    if (number == 0) break;
    // Five digits reach past the 16-bit record numbers: such an answer names
    // no record and tags nothing.
    if (number <= kLastRecordNumber) TagByNumber(state, number);
  }
  state.list.Close();
}

void AddByName(DoorState& state) {
  bool opened = false;
  // At the daily limit no list is opened, yet the caller still gets the key prompt below.
  if (DailyLimitReached(state)) {
    KitPrint(state.kit, "\n\r `bright red`ERROR: `bright white`Reached allowed Daily FREQ limit of %d",
             state.DailyLimit);
  } else {
    KitLog(state.kit, "Performing Adding FREQ");
    opened = OpenList(state);
    if (opened) {
      KitClearScreen(state.kit);
      KitPrint(state.kit, "\n\r`bright white` Enter Filename to add > ");
      const std::string name = ReadField(state.kit, 12, 0, 255);
      if (!name.empty()) {
        ProgressMark mark(state.kit);
        bool found = false;
        ListEntry entry;
        // Each record is compared by the name text GetText takes from its raw bytes. Only the
        // first match is decoded into a full entry, and the scan stops there.
        while (const platform::Byte* raw = state.list.NextRaw()) {
          mark.Step();
          if (cp437::SameIgnoringCase(platform::GetText(raw, 13), name)) {
            entry = ListEntry::Decode(raw);
            found = true;
            break;
          }
        }
        if (found)
          ShowTagOutcome(TagCommand::kAdd, TryTag(state, entry), state);
        else
          KitPrint(state.kit, "\b \n\r`bright red` ... Not Found`bright white`");
      }
    }
  }
  PressAnyKey(state.kit);
  // Closed after the key press, and only when OpenList succeeded.
  if (opened) state.list.Close();
}

namespace {

// Reads the list from its start, with the progress mark, and hands each
// match to on_match until it says stop (false, returned). K looks only at
// the records where the keyword may stand; the mark still counts every
// record read, showing where it stands after each stretch.
template <typename OnMatch>
bool ScanList(DoorState& state, SearchKind kind, const std::string& word_upper, ProgressMark& mark, OnMatch on_match) {
  // Only the keyword search builds a finder; the file-name search looks at every record.
  std::optional<KeywordFinder> finder;
  if (kind == SearchKind::kKeyword) finder.emplace(word_upper);
  state.list.SeekNumber(1);
  ListEntry entry;
  std::size_t count = 0;
  while (const platform::Byte* block = state.list.NextBlock(count)) {
    // NextBlock hands over count whole records of kRecord bytes each, so end lies just past the
    // last of them.
    const platform::Byte* const end = block + count * kRecord;
    for (const platform::Byte* record = block; record != end;) {
      const platform::Byte* candidate = finder ? finder->NextRecord(record, end, kRecord) : record;
      // Records the finder skipped still move the mark, so skipping three records advances it by
      // three.
      mark.Advance((candidate - record) / static_cast<std::ptrdiff_t>(kRecord));
      if (candidate == end) break;
      mark.Step();
      // The next look starts after the candidate, whether it matched or not.
      record = candidate + kRecord;
      // A record that fails MatchRecord never reaches on_match. A false from on_match stops the
      // whole scan and is passed back to the caller.
      if (MatchRecord(kind, candidate, word_upper, entry) && !on_match(entry)) return false;
    }
    KitIdle(state.kit);
  }
  return true;
}

void Search(DoorState& state, SearchKind kind) {
  const bool by_name = kind == SearchKind::kFileName;
  KitLog(state.kit, by_name ? "Performing File Name search" : "Performing Key Word search");
  if (!OpenList(state)) return;
  KitClearScreen(state.kit);
  int matches = 0;
  ProgressMark mark(state.kit);
  for (;;) {
    KitPrint(state.kit, by_name ? "\n\r `bright white`Enter File Name to search (wildcard * & ? valid)> "
                                : "\n\r `bright white`Enter key word to search > ");
    const std::string word = ReadField(state.kit, 12, 0, 255);
    // An empty answer ends the search screen. Each new word scans the list again from its first
    // record.
    if (word.empty()) break;
    const bool finished = ScanList(state, kind, cp437::Upper(word), mark, [&](const ListEntry& entry) {
      ++matches;
      // Each line ends in a blank for the next progress mark's backspace.
      if (TaggedInAnyState(state, entry.FileName)) {
        KitPrint(state.kit,
                 by_name ? "\b \n\r`bright yellow` %-20s`bright red`[TAGGED]   "
                         : "\b \n\r`bright yellow` %-20s`bright red`[TAGGED] ",
                 entry.FileName.c_str());
        return true;
      }
      KitPrint(state.kit,
               by_name
                   ? "\b \n\r`bright yellow` `bright yellow`%-12s `bright cyan`%5ld`bright white`Kb `bright green`%s   "
                   : "\b \n\r`bright yellow` `bright yellow`%-12s `bright cyan`%5ld`bright white`Kb `bright green`%s",
               entry.FileName.c_str(), static_cast<long>(entry.SizeKb), entry.DescLine1.c_str());
      ShowMoreLines(state.kit, entry, 21);
      KitPrint(state.kit, "\n\r`bright white` Add this file to FREQ list? ([y]es/[N]o/[s]top) > ");
      const char answer = KitGetAnswer(state.kit, "YNS\r\n");
      // S stops the scan at once; N, ENTER or a line feed go on to the next match.
      if (answer == 'S') return false;
      if (answer == 'Y') ShowTagOutcome(TagCommand::kSearch, TryTag(state, entry), state);
      return true;
    });
    // A stop leaves the whole search, closing the list without the closing no-match line.
    if (!finished) {
      state.list.Close();
      return;
    }
    // The leading backspace and blank wipe the last progress mark before the closing line.
    KitPrint(state.kit, matches == 0 ? "\b \n\r `bright red`... No Match Found"
                                     : "\b \n\r `bright red`... No More Match Found\n\r");
  }
  state.list.Close();
}

}  // namespace

void FileNameSearch(DoorState& state) { Search(state, SearchKind::kFileName); }
void KeywordSearch(DoorState& state) { Search(state, SearchKind::kKeyword); }

}  // namespace vs::door
