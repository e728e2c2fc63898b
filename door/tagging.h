#pragma once
// The request list of the call: tagging with its daily limit and credit
// tests, and the D (delete) and U (undelete) commands.
#include <cstdint>

#include "door/door_state.h"
#include "records/list_entry.h"

namespace vs::door {

enum class TagOutcome { kAdded, kLimitReached, kNotEnoughCredit, kListFull };

struct TagResult {
  TagOutcome outcome = TagOutcome::kAdded;
  std::int32_t available = 0;  // credit refusals: Credits - CommittedCredits
  std::int32_t required = 0;   // and the file's cost
  std::string quiet_system;    // added: the name of a system gone quiet, the first time in the call
};

// Credits for one file: one unit per whole 100 KB, at least one unit.
std::int32_t FileCost(std::int32_t size_kb, std::int32_t cost_per_100k);

// TaggedCount + FreqsToday has reached DailyLimit (never for SysopAccess).
bool DailyLimitReached(const DoorState& state);

// Appends a NEW entry for the file of the system at that address and commits
// its cost, unless the list is full, the limit is reached or the credit is
// short. Without an address: the current system.
TagResult TryTag(DoorState& state, const records::ListEntry& entry, const std::string& system_address);
TagResult TryTag(DoorState& state, const records::ListEntry& entry);

// Which command's messages a tag outcome is shown with.
enum class TagCommand { kView, kAdd, kSearch };
void ShowTagOutcome(TagCommand command, const TagResult& result, DoorState& state);

// Sum of the costs of entries still NEW (committed but not yet queued).
std::int32_t PendingCost(const DoorState& state);

void DeleteRequests(DoorState& state);
void UndeleteRequests(DoorState& state);

}  // namespace vs::door
