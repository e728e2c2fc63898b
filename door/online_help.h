#pragma once
// Menu ?: the help display file VSDHELP, and VSDHELPT (credit transfers)
// below it when the menu offers T.
namespace vs::door {

void ShowHelp(bool transfer_offered);

}  // namespace vs::door
