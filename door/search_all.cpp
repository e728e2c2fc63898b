/*
 * Runs one keyword or file-name search over every system in SystemTable, in table order. For each
 * system it opens the list database, reads it block by block and tests the candidate records. Hits
 * are drawn as they are found and kept in page_, with a heading item whenever the system changes.
 * When lines_ reaches a page, the caller tags by number, goes on, or stops with 0. A status line
 * naming the searched system is erased before any output and redrawn after each block. A keypress
 * during the scan stops the search.
 */
#include "door/search_all.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "cp437/letter_case.h"
#include "door/browse.h"
#include "door/keyword_finder.h"
#include "door/list_match.h"
#include "door/prompts.h"
#include "door/tagging.h"
#include "door/system_select.h"
#include "doorkit/kit.h"

namespace vs::door {

using namespace vs::doorkit;
using platform::Byte;
using records::ListEntry;

namespace {

// Screen lines per page before the prompt. A heading takes one line and each hit takes what
// ShowViewLine reports, so one heading and 17 one-line hits fill a page.
constexpr int kPageLines = 18;
constexpr std::size_t kRecord = ListEntry::kSize;
// Width the status line is blanked to. ShowStatus cuts the name to 41 characters and the address
// to 19, so its text is at most 11+41+2+19+1+2 = 76 characters.
constexpr int kStatusWidth = 78;

// One item of the shown page: a system's heading or a numbered hit.
struct PageItem {
  std::size_t system = 0;
  bool heading = false;
  long number = 0;
  ListEntry entry;
};

// kDone: the list was read to its end. kStopped: a key was pressed during the scan. kLeft: the
// caller answered 0 at a page prompt.
enum class ScanEnd { kDone, kStopped, kLeft };

class AllSystemsSearch {
 public:
  AllSystemsSearch(DoorState& state, SearchKind kind, std::string word_upper)
      : state_(state), kind_(kind), word_(std::move(word_upper)), mark_(state.kit) {
    // Only a keyword search builds a finder to skip records; a file-name search tests every
    // record.
    if (kind_ == SearchKind::kKeyword) finder_.emplace(word_);
  }

  AllSystemsSearch(const AllSystemsSearch&) = delete;
  AllSystemsSearch& operator=(const AllSystemsSearch&) = delete;

  void Run();

 private:
  ScanEnd ScanSystem(std::size_t system);
  const Byte* NextCandidate(const Byte* at, const Byte* end) const;
  bool AddHit(std::size_t system, const ListEntry& entry);
  bool AskAtPage();
  void TagNumber(long number);
  void NewPage();
  void ShowPage();
  int ShowItem(const PageItem& item);
  void ShowStatus(std::size_t system);
  void EraseStatus();
  bool Tagged(const PageItem& item) const;
  const records::FreqSystem& System(std::size_t index) const { return state_.SystemTable[index]; }

  DoorState& state_;
  const SearchKind kind_;
  const std::string word_;
  std::optional<KeywordFinder> finder_;
  std::vector<PageItem> page_;
  int lines_ = 0;
  // Never reset, so hit numbers run on across pages and systems.
  long hits_ = 0;
  bool status_shown_ = false;
  ProgressMark mark_;
};

void AllSystemsSearch::Run() {
  NewPage();
  ScanEnd end = ScanEnd::kDone;
  // Stops at the first system whose scan ends other than kDone. A list that fails to open is
  // logged and skipped.
  for (std::size_t system = 0; system < state_.SystemTable.size() && end == ScanEnd::kDone; ++system) {
    if (state_.list.Open(ListDatabaseName(System(system))) != 0) {
      KitLog(state_.kit, "Error open file list for %s", System(system).SystemName.c_str());
      continue;
    }
    end = ScanSystem(system);
    state_.list.Close();
  }
  // After 0 at a page prompt, nothing more is printed.
  if (end == ScanEnd::kLeft) return;
  EraseStatus();
  if (end == ScanEnd::kStopped)
    KitPrint(state_.kit, "\n\r `bright red`... Search stopped");
  else
    KitPrint(state_.kit,
             hits_ == 0 ? "\n\r `bright red`... No Match Found" : "\n\r `bright red`... No More Match Found");
  // The page is empty when nothing was found, or when a full page was just answered and cleared.
  // In that case a plain key wait replaces the tag prompt.
  if (page_.empty())
    PressAnyKey(state_.kit);
  else
    AskAtPage();
}

// The list goes by in the reader's blocks of whole records; only a record
// that may hold the keyword is decoded and tested.
ScanEnd AllSystemsSearch::ScanSystem(std::size_t system) {
  ShowStatus(system);
  std::size_t count = 0;
  while (const Byte* block = state_.list.NextBlock(count)) {
    const Byte* const end = block + count * kRecord;
    ListEntry entry;
    // At the last record, record + kRecord equals end, and NextCandidate hands end straight back,
    // which ends the loop.
    for (const Byte* record = NextCandidate(block, end); record != end; record = NextCandidate(record + kRecord, end)) {
      if (MatchRecord(kind_, record, word_, entry) && !AddHit(system, entry)) return ScanEnd::kLeft;
    }
    // A hit erased the status line, so it is put back under the hits.
    if (!status_shown_) ShowStatus(system);
    mark_.Step();
    if (KitKeyWaiting(state_.kit)) {
      // The pressed key is consumed, both codes of a two-code key, so it does not reach the next
      // prompt.
      if (KitGetKey(state_.kit) == 0) KitGetKey(state_.kit);
      return ScanEnd::kStopped;
    }
  }
  return ScanEnd::kDone;
}

// Start of the first record from at on that may match (at starts a record).
const Byte* AllSystemsSearch::NextCandidate(const Byte* at, const Byte* end) const {
  if (!finder_ || at == end) return at;
  return finder_->NextRecord(at, end, kRecord);
}

// Shows the hit under its system's heading; at a full page the caller tags
// and goes on, or ends the search (false).
bool AllSystemsSearch::AddHit(std::size_t system, const ListEntry& entry) {
  EraseStatus();
  // A heading starts every page and every change of system, so a page continued in the same system
  // repeats its heading.
  const bool new_group = page_.empty() || page_.back().system != system;
  if (new_group) {
    page_.push_back(PageItem{system, true, 0, {}});
    lines_ += ShowItem(page_.back());
  }
  page_.push_back(PageItem{system, false, ++hits_, entry});
  lines_ += ShowItem(page_.back());
  if (lines_ >= kPageLines) {
    if (!AskAtPage()) return false;
    NewPage();
  }
  return true;
}

// V's prompt under the page: numbers shown on it are tagged, Enter goes on
// (true), 0 ends (false).
bool AllSystemsSearch::AskAtPage() {
  EraseStatus();
  for (;;) {
    const std::string answer = ReadViewAnswer(state_.kit);
    if (answer.empty()) return true;
    // Text that does not start with a number reads as 0 and ends the search, just as 0 does.
    const long number = std::strtol(answer.c_str(), nullptr, 10);
    if (number == 0) return false;
    // A number not on this page tags nothing, and the page is redrawn either way.
    TagNumber(number);
    ShowPage();
  }
}

void AllSystemsSearch::TagNumber(long number) {
  for (const PageItem& item : page_) {
    if (item.heading || item.number != number) continue;
    if (Tagged(item)) {
      KitPrint(state_.kit, "\n\r`bright yellow` %s `bright white`already tagged, press [AnyKey]",
               item.entry.FileName.c_str());
      WaitAnyKey(state_.kit);
      return;
    }
    // The request is tagged against the hit's own system address, not the current system's.
    ShowTagOutcome(TagCommand::kView, TryTag(state_, item.entry, System(item.system).SystemAddress), state_);
    return;
  }
}

void AllSystemsSearch::NewPage() {
  page_.clear();
  lines_ = 0;
  KitClearScreen(state_.kit);
  KitPrint(state_.kit, "\n\r");
}

void AllSystemsSearch::ShowPage() {
  KitClearScreen(state_.kit);
  KitPrint(state_.kit, "\n\r");
  for (const PageItem& item : page_) ShowItem(item);
}

// Each item ends with a new line, where the status line stands (shown again
// after each block) until the next item takes its place. Returns the screen lines used.
int AllSystemsSearch::ShowItem(const PageItem& item) {
  int lines = 1;
  if (item.heading) {
    const records::FreqSystem& system = System(item.system);
    KitPrint(state_.kit, "`bright white`== `bright cyan`%s `bright white`(%s)", system.SystemName.c_str(),
             system.SystemAddress.c_str());
  } else {
    // V's line, without the new line V puts in front of it.
    lines = ShowViewLine(state_.kit, item.entry, item.number, Tagged(item), false);
  }
  KitPrint(state_.kit, "\n\r");
  return lines;
}

void AllSystemsSearch::ShowStatus(std::size_t system) {
  EraseStatus();
  KitPrint(state_.kit, "`bright white` Searching `bright yellow`%.41s `bright white`(%.19s)  ",
           System(system).SystemName.c_str(), System(system).SystemAddress.c_str());
  status_shown_ = true;
}

void AllSystemsSearch::EraseStatus() {
  if (!status_shown_) return;
  KitPrint(state_.kit, "\r%*s\r", kStatusWidth, "");
  status_shown_ = false;
}

// A hit counts as tagged only while a NEW request for it exists on the same system, with names
// compared without regard to case. A deleted request does not count.
bool AllSystemsSearch::Tagged(const PageItem& item) const {
  const std::string& address = System(item.system).SystemAddress;
  for (const TaggedRequest& request : state_.RequestList)
    if (request.State == kTagNew && request.SystemAddress == address &&
        cp437::SameIgnoringCase(request.FileName, item.entry.FileName))
      return true;
  return false;
}

}  // namespace

void SearchAllSystems(DoorState& state) {
  KitLog(state.kit, "Performing All Systems search");
  KitClearScreen(state.kit);
  KitPrint(state.kit,
           "\n\r `bright white`Search all systems by [`bright yellow`K`bright white`]ey word or [`bright yellow`F"
           "`bright white`]ile name, [`bright yellow`ENTER`bright white`] to exit > ");
  const char kind = KitGetAnswer(state.kit, "KF\r\n");
  // Carriage return or line feed leaves without searching.
  if (kind != 'K' && kind != 'F') return;
  const bool by_name = kind == 'F';
  KitPrint(state.kit, by_name ? "\n\r `bright white`Enter File Name to search (wildcard * & ? valid)> "
                              : "\n\r `bright white`Enter key word to search > ");
  // Takes at most 12 characters, and any single-code key is accepted. The whole word is
  // upper-cased before matching, which undoes ReadField's mixed case.
  const std::string word = ReadField(state.kit, 12, 0, 255);
  if (word.empty()) return;
  AllSystemsSearch(state, by_name ? SearchKind::kFileName : SearchKind::kKeyword, cp437::Upper(word)).Run();
}

}  // namespace vs::door
