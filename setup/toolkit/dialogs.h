#pragma once
// The yes/no dialog and the colour and flag-set pickers. Each restores
// the screen it covered before it returns.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "setup/toolkit/terminal.h"

namespace vs::toolkit {

// "NO " is chosen first; Y/y answers yes, N/n and Esc no.
bool AskYesNo(Ui& ui, std::string_view question, const Box* parent = nullptr);

// Foreground 0-15 and background 0-7. Enter stores the chosen pair and
// returns true; Esc leaves the pair unchanged.
bool PickColour(Ui& ui, int& fg, int& bg, const Box* parent = nullptr);

// Toggles the eight flags of the byte; writes the flag string at the
// cursor position it was started at.
std::uint8_t PickFlags(Ui& ui, std::uint8_t flags);

// A centred window with the lines, bright white on red, until any key.
void ShowMessage(Ui& ui, std::string_view title, const std::vector<std::string>& lines);

}  // namespace vs::toolkit
