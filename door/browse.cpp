#include "door/browse.h"

#include <cstdlib>

#include "door/list_match.h"
#include "door/prompts.h"
#include "door/tagging.h"
#include "door/system_select.h"
#include "doorkit/kit.h"
#include "platform/ascii_text.h"

namespace vs::door {

using namespace vs::doorkit;
using records::ListEntry;

namespace {

constexpr int kPageLines = 18;
constexpr std::int64_t kLastRecordNumber = 32767;
// Searches let the kit look at the line now and then.
constexpr std::int64_t kIdleEvery = 8192;

bool OpenList(DoorState& state) {
  if (state.list.Open(ListDatabaseName(state.Current())) == 0) return true;
  KitPrint("\n\r `bright red`ERROR:`bright white` Error open file list for %s", state.Current().SystemName.c_str());
  KitPrint("\n\r Press [AnyKey] to exit to Main Menu");
  WaitAnyKey();
  return false;
}

bool TaggedAsNew(const DoorState& state, const std::string& name) {
  for (const TaggedRequest& entry : state.RequestList)
    if (entry.State == kTagNew && platform::EqualsIgnoreCase(entry.FileName, name)) return true;
  return false;
}

bool TaggedInAnyState(const DoorState& state, const std::string& name) {
  for (const TaggedRequest& entry : state.RequestList)
    if (platform::EqualsIgnoreCase(entry.FileName, name)) return true;
  return false;
}

// Description lines 2-4 that are not empty, under the first one.
int ShowMoreLines(const ListEntry& entry, int indent) {
  int shown = 0;
  for (int line = 2; line <= 4; ++line) {
    if (entry.DescLine(line).empty()) continue;
    KitPrint("\n\r%-*s %s", indent, "", entry.DescLine(line).c_str());
    ++shown;
  }
  return shown;
}

void TagByNumber(DoorState& state, std::int64_t number) {
  ListEntry entry;
  if (!state.list.ReadNumber(number, entry)) return;
  if (TaggedAsNew(state, entry.FileName)) {
    KitPrint("\n\r`bright yellow` %s `bright white`already tagged, press [AnyKey]", entry.FileName.c_str());
    WaitAnyKey();
    return;
  }
  ShowTagOutcome(TagCommand::kView, TryTag(state, entry), state);
}

}  // namespace

int ShowViewLine(const ListEntry& entry, long number, bool tagged, bool new_line) {
  const char* start = new_line ? "\n\r" : "";
  if (tagged)
    KitPrint("%s`bright red`TAGGED `bright white`%-12s `bright cyan`%5ld`bright white`Kb `bright green`%s", start,
             entry.FileName.c_str(), static_cast<long>(entry.SizeKb), entry.DescLine1.c_str());
  else
    KitPrint("%s`bright yellow`%-6ld `bright white`%-12s `bright cyan`%5ld`bright white`Kb `bright green`%s", start,
             number, entry.FileName.c_str(), static_cast<long>(entry.SizeKb), entry.DescLine1.c_str());
  return 1 + ShowMoreLines(entry, 27);
}

std::string ReadViewAnswer() {
  KitPrint(
      "\n\r `brigth white`Enter `bright yellow`File # `bright white`to tag, [`bright yellow`0`bright white`] to STOP "
      "or [`bright yellow`ENTER`bright white`] to continue> ");
  return ReadField(5, '0', '9');
}

void ProgressMark::Step() {
  if (up_) {
    KitPrint("\b`bright red`*");
    if (++count_ >= 10) up_ = false;
  } else {
    KitPrint("\b`bright yellow`+");
    if (--count_ <= 0) up_ = true;
  }
}

void ViewList(DoorState& state) {
  KitLog("Performing File Listing Viewing");
  if (!OpenList(state)) return;
  std::int64_t page_start = 1;
  for (;;) {
    KitClearScreen();
    state.list.SeekNumber(page_start);
    int lines = 0;
    ListEntry entry;
    while (lines < kPageLines && state.list.Next(entry)) {
      const long number = static_cast<long>(state.list.next_number() - 1);
      lines += ShowViewLine(entry, number, TaggedAsNew(state, entry.FileName));
    }
    const bool at_end = state.list.AtEnd();
    const std::int64_t next_page = state.list.next_number();
    const std::string answer = ReadViewAnswer();
    if (answer.empty()) {
      if (at_end) break;
      page_start = next_page;
      continue;
    }
    const long number = std::strtol(answer.c_str(), nullptr, 10);
    if (number == 0) break;
    // Five digits reach past the 16-bit record numbers: such an answer names
    // no record and tags nothing.
    if (number <= kLastRecordNumber) TagByNumber(state, number);
  }
  state.list.Close();
}

void AddByName(DoorState& state) {
  bool opened = false;
  if (DailyLimitReached(state)) {
    KitPrint("\n\r `bright red`ERROR: `bright white`Reached allowed Daily FREQ limit of %d", state.DailyLimit);
  } else {
    KitLog("Performing Adding FREQ");
    opened = OpenList(state);
    if (opened) {
      KitClearScreen();
      KitPrint("\n\r`bright white` Enter Filename to add > ");
      const std::string name = ReadField(12, 0, 255);
      if (!name.empty()) {
        ProgressMark mark;
        bool found = false;
        ListEntry entry;
        while (const platform::Byte* raw = state.list.NextRaw()) {
          mark.Step();
          if (platform::EqualsIgnoreCase(platform::GetText(raw, 13), name)) {
            entry = ListEntry::Decode(raw);
            found = true;
            break;
          }
        }
        if (found)
          ShowTagOutcome(TagCommand::kAdd, TryTag(state, entry), state);
        else
          KitPrint("\b \n\r`bright red` ... Not Found`bright white`");
      }
    }
  }
  PressAnyKey();
  if (opened) state.list.Close();
}

namespace {

void Search(DoorState& state, SearchKind kind) {
  const bool by_name = kind == SearchKind::kFileName;
  KitLog(by_name ? "Performing File Name search" : "Performing Key Word search");
  if (!OpenList(state)) return;
  KitClearScreen();
  int matches = 0;
  ProgressMark mark;
  for (;;) {
    KitPrint(by_name ? "\n\r `bright white`Enter File Name to search (wildcard * & ? valid)> "
                     : "\n\r `bright white`Enter key word to search > ");
    const std::string word = ReadField(12, 0, 255);
    if (word.empty()) break;
    const std::string word_upper = platform::UpperAscii(word);
    state.list.SeekNumber(1);
    ListEntry entry;
    std::int64_t read = 0;
    while (const platform::Byte* raw = state.list.NextRaw()) {
      mark.Step();
      if (++read % kIdleEvery == 0) KitIdle();
      if (!MatchRecord(kind, raw, word_upper, entry)) continue;
      ++matches;
      if (TaggedInAnyState(state, entry.FileName)) {
        KitPrint(by_name ? "\b \n\r`bright yellow` %-20s`bright red`[TAGGED]   "
                         : "\b \n\r`bright yellow` %-20s`bright red`[TAGGED]",
                 entry.FileName.c_str());
        continue;
      }
      KitPrint(by_name
                   ? "\b \n\r`bright yellow` `bright yellow`%-12s `bright cyan`%5ld`bright white`Kb `bright green`%s   "
                   : "\b \n\r`bright yellow` `bright yellow`%-12s `bright cyan`%5ld`bright white`Kb `bright green`%s",
               entry.FileName.c_str(), static_cast<long>(entry.SizeKb), entry.DescLine1.c_str());
      ShowMoreLines(entry, 21);
      KitPrint("\n\r`bright white` Add this file to FREQ list? ([y]es/[N]o/[s]top) > ");
      const char answer = KitGetAnswer("YNS\r\n");
      if (answer == 'S') {
        state.list.Close();
        return;
      }
      if (answer == 'Y') ShowTagOutcome(TagCommand::kSearch, TryTag(state, entry), state);
    }
    KitPrint(matches == 0 ? "\b \n\r `bright red`... No Match Found"
                          : "\b \n\r `bright red`... No More Match Found\n\r");
  }
  state.list.Close();
}

}  // namespace

void FileNameSearch(DoorState& state) { Search(state, SearchKind::kFileName); }
void KeywordSearch(DoorState& state) { Search(state, SearchKind::kKeyword); }

}  // namespace vs::door
