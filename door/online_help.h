#pragma once
// Menu ?: the help display file VSDHELP, and VSDHELPT (credit transfers)
// below it when the menu offers T.
#include "doorkit/kit.h"

namespace vs::door {

void ShowHelp(doorkit::Kit& kit, bool transfer_offered);

}  // namespace vs::door
