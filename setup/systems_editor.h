#pragma once
// The FREQ Systems editor: the 50 slots of SYSTEM.DAT, a record form per
// slot and the day and frequency pickers. Every change is written at once,
// the switches of a system's arrived lists to ListName.CVT.
#include <cstdint>
#include <string>

#include "records/freq_system.h"
#include "setup/toolkit/terminal.h"

namespace vs::setup {

// "SMTWTFS" with "-" for the days not selected.
std::string DayDisplay(std::uint16_t flags);

// With Bi-Weekly or Monthly only the earliest selected day stays.
std::uint16_t KeepEarliestDay(std::uint16_t flags);

void RunSystemsEditor(toolkit::Ui& ui, const std::string& door_dir);

// The record form of one slot (the caller writes the record afterwards),
// with the line of CONVERT switches kept for the system's arrived lists.
void EditSystemRecord(toolkit::Ui& ui, records::FreqSystem& system, std::string& switches);

}  // namespace vs::setup
