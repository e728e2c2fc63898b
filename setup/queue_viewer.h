#pragma once
// FREQ Files: the request queue, with Enter stepping a request's state
// NEW -> SEN -> REC -> DEL -> NEW, written back at once.
#include <string>

#include "setup/toolkit/terminal.h"

namespace vs::setup {

inline constexpr int kQueueViewerLimit = 600;

void RunQueueViewer(toolkit::Ui& ui, const std::string& door_dir);

}  // namespace vs::setup
