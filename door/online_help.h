#pragma once
// Menu ?: the help display file.
namespace vs::door {

void ShowHelp();

}  // namespace vs::door
