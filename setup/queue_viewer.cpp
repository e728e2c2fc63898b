/*
 * Lists the request queue file, up to kQueueViewerLimit entries, in a paged window and lets Enter
 * step the current request's state. Each step is written to the file through UpdateRequestState
 * before the copy in memory changes. That way the screen only shows states that reached the disk.
 * A missing or empty queue closes the viewer without drawing anything. A record moved by another
 * program closes it with a message, and other errors are reported while the viewer stays open.
 */
#include "setup/queue_viewer.h"

#include "cp437/colours.h"
#include "platform/dos_error.h"
#include "records/request_queue.h"
#include "frame/frame.h"
#include "setup/file_errors.h"
#include "setup/toolkit/dialogs.h"
#include "setup/toolkit/form.h"
#include "setup/toolkit/window.h"

namespace vs::setup {

using records::QueuedRequest;
using toolkit::Screen;

namespace {

std::string Tag(std::int16_t state) {
  const std::string_view tag = records::StateTag(state);
  return tag.empty() ? "[???]" : std::string(tag);
}

void DrawLine(Screen& screen, int row, const QueuedRequest& r, bool current) {
  // Columns: name at 15, address at 30 padded to 20, tag at 50, and the day at 55 as three
  // zero-padded digits, e.g. 7 gives "  007"; the current row's name is repainted highlighted.
  screen.Fill(toolkit::Box{15, row, 60, row}, ' ', 0x07);
  screen.WriteAt(15, row, frame::Format(" %-14s", r.FileName.c_str()), 0x0E);
  if (current)
    screen.WriteAt(15, row, frame::Format(" %-12s", r.FileName.c_str()),
                   cp437::Attr(cp437::kBrightYellow, cp437::kBlue));
  screen.WriteAt(30, row, frame::Format("%-20s", r.SystemAddress.c_str()), 0x07);
  screen.WriteAt(50, row, Tag(r.State), 0x07);
  screen.WriteAt(55, row, frame::Format("  %03d", r.QueuedDay), 0x07);
}

}  // namespace

void RunQueueViewer(toolkit::Ui& ui, const std::string& door_dir) {
  Screen& screen = ui.screen();
  const std::string path = door_dir + std::string(records::kQueueFileName);
  records::QueueRead read = records::ReadQueue(path, {}, kQueueViewerLimit);
  // A queue that is absent or holds no records is not an error here; the viewer just returns.
  if (read.error == platform::kDosFileNotFound || (read.error == platform::kDosOk && read.records.empty())) return;
  if (read.error != platform::kDosOk) {
    ReportFileError(ui, "Cannot open", path, DescribeError(path, read.error));
    return;
  }
  std::vector<QueuedRequest>& queue = read.records;
  toolkit::DrawWindow(screen, toolkit::FrameStyle::kDouble, toolkit::Box{14, 4, 61, 20}, true, toolkit::kActiveFrameFg,
                      cp437::kBlack, "FREQ File Queue");
  const char help[] = {' ', '[', 24, ']', '/', '[', 25, ']', 0};
  toolkit::HelpLine(screen, std::string(help) + " to select      [ENTER] to toggle DELete/RECeived/SENt/NEW");
  toolkit::ListView list(static_cast<int>(queue.size()));
  for (;;) {
    // Every key redraws the visible page; lines past the last request are blanked so a shorter
    // page leaves no stale rows.
    for (int line = 0; line < list.page(); ++line) {
      const int index = list.first() + line;
      if (index < list.count())
        DrawLine(screen, 5 + line, queue[index], index == list.current());
      else
        screen.Fill(toolkit::Box{15, 5 + line, 60, 5 + line}, ' ', 0x07);
    }
    const toolkit::Key key = ui.ReadKey();
    if (toolkit::IsEscape(key)) return;
    // Navigation keys are used up by the list; every other key except a plain Enter is ignored.
    if (list.HandleKey(key) || !toolkit::IsPlain(key, toolkit::keys::kEnter)) continue;
    QueuedRequest& request = queue[list.current()];
    // Masking with 3 wraps the state, e.g. 3 becomes 0 and 1 becomes 2.
    const auto next = static_cast<std::int16_t>((request.State + 1) & 3);
    const int rc = records::UpdateRequestState(path, list.current(), request, next);
    // When the record moved, the index no longer matches the file, so the viewer stops rather than
    // writing further.
    if (rc == records::kQueueRecordMoved) {
      toolkit::ShowMessage(ui, "FREQ File Queue",
                           {"The queue was rewritten by another program meanwhile.", "Please open it again."});
      return;
    }
    if (rc != platform::kDosOk) {
      ReportFileError(ui, "Cannot update", path, DescribeError(path, rc));
      continue;
    }
    // Only a write that succeeded changes the shown state; after a reported error the old state
    // stays on screen.
    request.State = next;
  }
}

}  // namespace vs::setup
