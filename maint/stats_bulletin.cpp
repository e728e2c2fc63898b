// The statistics bulletin: VSDSTATS.ANS (ANSI colour, CP437 block bars) and
// VSDSTATS.ASC (plain text, ASCII bars), 79 columns, CR LF.
#include <algorithm>
#include <cstdio>

#include "frame/frame.h"
#include "maint/stats_report.h"
#include "platform/clock.h"

namespace vs::maint {
namespace {

using frame::Format;

// Ink names a role in the layout; in ANSI mode Sgr maps it to a colour, and in plain mode it is
// ignored.
enum class Ink { kTitle, kRule, kHeading, kName, kSent, kDelivered, kFigure, kNote };

// ANSI select-graphic-rendition for each ink.
const char* Sgr(Ink ink) {
  switch (ink) {
    case Ink::kTitle: return "\x1b[1;37m";
    case Ink::kRule: return "\x1b[0;36m";
    case Ink::kHeading: return "\x1b[1;36m";
    case Ink::kName: return "\x1b[1;33m";
    case Ink::kSent: return "\x1b[1;34m";
    case Ink::kDelivered: return "\x1b[1;32m";
    case Ink::kFigure: return "\x1b[0;37m";
    case Ink::kNote: return "\x1b[0;36m";
  }
  return "\x1b[0m";
}

constexpr int kSystemBarWidth = 20;
constexpr int kWaitBarWidth = 40;
constexpr int kFileBarWidth = 20;
constexpr int kRuleWidth = 77;
// One label per bucket, indexed in bucket order by WaitsSection; it must stay in step with
// kWaitBucketDays in stats_report.cpp.
constexpr const char* kWaitLabels[kWaitBuckets] = {"under 1 day", "1-2 days",  "2-4 days",    "4-7 days",
                                                   "1-2 weeks",   "2-4 weeks", "over 4 weeks"};

class Canvas {
 public:
  // In ANSI mode the text opens with reset, clear screen and cursor home.
  explicit Canvas(bool ansi) : ansi_(ansi) {
    if (ansi_) text_ = "\x1b[0m\x1b[2J\x1b[H";
  }
  void Put(Ink ink, const std::string& text) {
    // An escape sequence is emitted only on the first Put or when the ink changes, so a run of the
    // same ink shares one; plain mode never emits one.
    if (ansi_ && (!inked_ || ink != ink_)) text_ += Sgr(ink);
    ink_ = ink;
    inked_ = true;
    text_ += text;
  }
  // count out of most, scaled to width columns (at least one for a count),
  // padded to width.
  void Bar(Ink ink, int count, int most, int width) {
    // Widened to 64 bits before multiplying, truncated, then raised to one block for any nonzero
    // count: count 3, most 70, width 20 gives 60/70 = 0, shown as 1. Callers pass the largest
    // count as most, so length stays within width.
    const int length = count <= 0 || most <= 0 ? 0 : std::max(1, static_cast<int>(1LL * count * width / most));
    // The block characters must match the legend printed by SystemsSection: CP437 shade and full
    // block in ANSI, '=' and '#' in plain text.
    const char block = ansi_ ? (ink == Ink::kSent ? '\xB1' : '\xDB') : (ink == Ink::kSent ? '=' : '#');
    Put(ink, std::string(static_cast<std::size_t>(length), block) +
                 std::string(static_cast<std::size_t>(width - length), ' '));
  }
  // One leading space plus kRuleWidth characters makes the rule 78 columns.
  void Rule() { Put(Ink::kRule, " " + std::string(kRuleWidth, ansi_ ? '\xCD' : '=')); }
  void EndLine() { text_ += "\r\n"; }
  std::string Finish() {
    if (ansi_) text_ += "\x1b[0m";
    return text_;
  }
  bool ansi() const { return ansi_; }

 private:
  bool ansi_;
  bool inked_ = false;
  Ink ink_ = Ink::kFigure;
  std::string text_;
};

std::string Date(std::time_t t) {
  const std::tm tm = platform::LocalTime(t);
  return Format("%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
}

// Truncates first, then pads, so the result is always exactly width columns.
std::string Padded(const std::string& text, std::size_t width) {
  std::string cut = text.substr(0, width);
  return cut + std::string(width - cut.size(), ' ');
}

void Heading(Canvas& canvas, const std::string& text) {
  canvas.EndLine();
  canvas.Put(Ink::kHeading, " " + text);
  canvas.EndLine();
}

void SystemsSection(Canvas& canvas, const StatsReport& report) {
  Heading(canvas, "Requests and deliveries per system");
  canvas.Put(Ink::kSent, Format("   %c sent", canvas.ansi() ? '\xB1' : '='));
  canvas.Put(Ink::kDelivered, Format("   %c delivered", canvas.ansi() ? '\xDB' : '#'));
  canvas.Put(Ink::kNote, ", then the share answered and the median wait");
  canvas.EndLine();
  // One scale for both bars of every system, so bars compare across systems and between sent and
  // delivered.
  int most = 0;
  for (const StatsSystem& system : report.systems)
    most = std::max({most, system.figures.sent, system.figures.delivered});
  bool any = false;
  for (const StatsSystem& system : report.systems) {
    const history::SystemFigures& figures = system.figures;
    // Systems with nothing sent or delivered get no rows; any records whether at least one row was
    // printed.
    if (figures.sent == 0 && figures.delivered == 0) continue;
    any = true;
    canvas.Put(Ink::kName, " " + Padded(system.name, 20) + " ");
    canvas.Bar(Ink::kSent, figures.sent, most, kSystemBarWidth);
    canvas.Put(Ink::kFigure, Format(" %5d sent", figures.sent));
    if (figures.expired > 0) canvas.Put(Ink::kNote, Format(", %d expired", figures.expired));
    if (figures.pending > 0) canvas.Put(Ink::kNote, Format(", %d pending", figures.pending));
    canvas.EndLine();
    // 22 spaces (one, the 20-column name, one) put the delivered bar under the sent bar.
    canvas.Put(Ink::kName, std::string(22, ' '));
    canvas.Bar(Ink::kDelivered, figures.delivered, most, kSystemBarWidth);
    const int percent = history::AnswerPercent(figures);
    const double median = history::WaitPercentile(figures, 50);
    canvas.Put(Ink::kFigure, Format(" %5d delivered", figures.delivered));
    // Pending requests are left out of the share; with nothing else, there is none.
    canvas.Put(Ink::kTitle, percent >= 0          ? Format("  %3d%%", percent)
                            : figures.pending > 0 ? std::string("  pending")
                                                  : std::string(6, ' '));
    if (median >= 0) canvas.Put(Ink::kTitle, Format("  %5.1f days", median));
    canvas.EndLine();
  }
  if (!any) {
    canvas.Put(Ink::kNote, "   No request has been sent yet.");
    canvas.EndLine();
  }
}

void WaitsSection(Canvas& canvas, const StatsReport& report) {
  Heading(canvas, "Days from request to delivery, all systems");
  // waits always holds kWaitBuckets counts, so max_element has an element; a zero maximum means
  // nothing was delivered, and a note replaces seven empty bars.
  const int most = *std::max_element(report.waits.begin(), report.waits.end());
  if (most == 0) {
    canvas.Put(Ink::kNote, "   No file has been delivered yet.");
    canvas.EndLine();
    return;
  }
  for (int bucket = 0; bucket < kWaitBuckets; ++bucket) {
    canvas.Put(Ink::kFigure, "   " + Padded(kWaitLabels[bucket], 13));
    canvas.Bar(Ink::kDelivered, report.waits[bucket], most, kWaitBarWidth);
    canvas.Put(Ink::kFigure, Format(" %5d", report.waits[bucket]));
    canvas.EndLine();
  }
}

void FilesSection(Canvas& canvas, const StatsReport& report) {
  Heading(canvas, Format("Most requested files, last %d days", kRecentDays));
  if (report.most_requested.empty()) {
    canvas.Put(Ink::kNote, "   No file has been requested in that time.");
    canvas.EndLine();
    return;
  }
  // The first entry's count is the scale, so the bars assume the list comes most-requested first.
  const int most = report.most_requested.front().requests;
  int rank = 0;
  for (const history::FileCount& file : report.most_requested) {
    canvas.Put(Ink::kFigure, Format("  %2d. ", ++rank));
    canvas.Put(Ink::kName, Padded(file.file, 13));
    canvas.Put(Ink::kFigure, Padded(file.system, 20) + " ");
    canvas.Bar(Ink::kSent, file.requests, most, kFileBarWidth);
    canvas.Put(Ink::kFigure, Format(" %5d", file.requests));
    canvas.EndLine();
  }
}

}  // namespace

std::string BulletinText(const StatsReport& report, bool ansi) {
  Canvas canvas(ansi);
  const std::string title = "File requests to other FidoNet systems";
  const std::string date = "as of " + Date(report.now);
  // Padding is kRuleWidth minus title and date: 77 − 38 − 16 = 23 spaces, so with the leading
  // space the date ends at column 78, under the rule's end.
  canvas.Put(Ink::kTitle,
             " " + title + std::string(static_cast<std::size_t>(kRuleWidth) - title.size() - date.size(), ' '));
  canvas.Put(Ink::kFigure, date);
  canvas.EndLine();
  canvas.Rule();
  canvas.EndLine();
  SystemsSection(canvas, report);
  WaitsSection(canvas, report);
  FilesSection(canvas, report);
  canvas.EndLine();
  canvas.Rule();
  canvas.EndLine();
  // Finish adds a final reset in ANSI mode so the reader's terminal colours are restored.
  return canvas.Finish();
}

}  // namespace vs::maint
