#include "maint/convert.h"

#include <array>
#include <cstdint>
#include <vector>

#include "maint/database_writer.h"
#include "maint/listing_layout.h"
#include "maint/listing_parser.h"
#include "maint/listing_reader.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/find_files.h"
#include "records/bad_files.h"
#include "records/list_entry.h"
#include "platform/ascii_text.h"

namespace vs::maint {
namespace {

using frame::Format;

constexpr int kNameColour = 14;
constexpr int kDescColour = 11;
constexpr int kTextColour = 15;

// The /SHOW panel: the "Adopting" row R and the five rows below it. On a
// terminal each entry is painted into the panel in place; elsewhere (a
// pipe, a log of a scheduled run) each entry is printed as a block of lines.
class ShowPanel {
 public:
  explicit ShowPanel(frame::Console& console) : console_(console) {}

  // The panel's frame, which only /SHOW on a terminal fills in place.
  void PrintEmpty(bool show) {
    if (!show || !console_.terminal()) return;
    console_.Print("\n\r \xFE Adopting: [            ]");
    console_.Print("\n\r \xFE FileSize:            KiloBytes");
    for (int i = 1; i <= 4; ++i) console_.Print(Format("\n\r \xFE  Desc #%d: ", i));
  }

  void ShowEntry(const ParsedEntry& entry) {
    std::array<std::string, 4> rows;
    if (entry.status == EntryStatus::kBadFile) {
      rows[0] = "Bad File: Ignored";
    } else if (entry.status == EntryStatus::kOversize) {
      rows[0] = "Over Size: Ignored";
    } else {
      rows = entry.lines;
    }
    const std::string name = Format("%-12s", entry.name.c_str());
    const std::string size = Format("%-10ld", static_cast<long>(entry.size_kb));
    if (!console_.terminal()) {
      console_.Print("\n\r \xFE Adopting: [" + name + "]");
      console_.Print("\n\r \xFE FileSize: " + size + " KiloBytes");
      for (int i = 0; i < 4; ++i) console_.Print(Format("\n\r \xFE  Desc #%d: ", i + 1) + rows[i]);
      return;
    }
    // The cursor rests at the end of the panel's last row (R + 5).
    console_.SetColour(kNameColour);
    console_.PrintAbove(RowsUp(0), 15, name);
    console_.PrintAbove(RowsUp(1), 15, size);
    console_.SetColour(kDescColour);
    for (int i = 0; i < 4; ++i) console_.PrintAbove(RowsUp(2 + i), 14, rows[i], true);
    console_.SetColour(kTextColour);
  }

 private:
  // Rows from the cursor up to a row of the panel (0 = R).
  static int RowsUp(int row) { return 5 - row; }

  frame::Console& console_;
};

// Fills entry in place, so its strings keep their capacity from record to
// record.
void ToListEntry(const ParsedEntry& parsed, records::ListEntry& entry) {
  entry.FileName = parsed.name;
  entry.DescLine1 = parsed.lines[0];
  entry.DescLine2 = parsed.lines[1];
  entry.DescLine3 = parsed.lines[2];
  entry.DescLine4 = parsed.lines[3];
  entry.SizeKb = parsed.size_kb;
}

constexpr std::size_t kFirstEntriesShown = 5;

// A path as the console shows it: DOS text upper-cased, as the records
// hold it; a host path as it stands on disk.
std::string ShownPath(const std::string& path) {
  if (path.find('/') == std::string::npos) return platform::UpperAscii(path);
  const platform::HostPath host = platform::ToHostPath(path);
  return host.ok ? host.path : path;
}

struct ListingSize {
  std::int64_t lines = 0;
  std::int64_t pieces = 0;  // the reader's pieces, which /B counts
};

// Without layout switches the study reads the first lines, and the rest is
// only counted; by the switches every piece is counted, for /B. The reader
// then stands at the start again.
ListingSize MeasureListing(ListingReader& reader, ListingStudy* study) {
  ListingSize size;
  if (study != nullptr) {
    for (std::string_view piece; !study->full() && reader.Next(piece);) study->Add(piece, reader.continues_line());
    size.lines = reader.CountLines();
    size.pieces = INT64_MAX;  // no /B without switches: to the end
    return size;
  }
  for (std::string_view piece; reader.Next(piece);) {
    ++size.pieces;
    if (!reader.continues_line()) ++size.lines;
  }
  reader.Rewind();
  return size;
}

void PrintLineCounts(frame::BatchFrame& frame, const LineCounts& counts, long not_held) {
  frame.Print(Format("\n\r \xFE Lines: %lld file, %lld continuing, %lld skipped, %lld blank; %ld name(s) left out",
                     static_cast<long long>(counts.file_lines), static_cast<long long>(counts.more_lines),
                     static_cast<long long>(counts.skipped_lines), static_cast<long long>(counts.blank_lines),
                     not_held));
}

void PrintFirstEntries(frame::BatchFrame& frame, const std::vector<records::ListEntry>& entries) {
  if (entries.empty()) return;
  frame.Print("\n\r \xFE First entries:");
  for (const records::ListEntry& entry : entries)
    frame.Print(Format("\n\r   %-12s %8ld KB  ", entry.FileName.c_str(), static_cast<long>(entry.SizeKb)) +
                entry.DescLine1);
}

bool OpenListing(frame::BatchFrame& frame, const std::string& listing_name, platform::File& listing) {
  if (listing.OpenDos(listing_name, platform::FlagsForMode("rb")) != 0) {
    frame.PrintError("\n\r \xFE ERROR: Unable to locate/open input file [" + frame::PathForError(listing_name) + "]");
    frame.Log("\xFE Unable to open [" + frame::PathForError(listing_name) + "]");
    return false;
  }
  frame.Print("\n\r \xFE Reading file [" + ShownPath(listing_name) + "]");
  return true;
}

// Opens the database to write, except on a test run. database_path: as
// the console shows it.
bool OpenDatabase(frame::BatchFrame& frame, const std::string& out_name, const std::string& database_path,
                  const ConvertSettings& settings, DatabaseWriter& database) {
  std::string error;
  if (settings.test_only) {
    frame.Print("\n\r \xFE Test run: [" + database_path + "] is not written");
  } else if (!database.Open(frame.door_dir + out_name + ".DAT", settings.append, &error)) {
    frame.PrintError("\n\r \xFE ERROR Creating [" + frame::PathForError(database_path) + "]");
    frame.Print("\n\r " + error);
    frame.Log("\xFE Unable to Create [" + frame::PathForError(database_path) + "]");
    return false;
  } else {
    frame.Print("\n\r \xFE Output to Database file [" + database_path + "]");
  }
  return true;
}

// The door directory's bad-file patterns; none when it has no such file.
records::BadFilePatterns LoadDoorBadFiles(frame::BatchFrame& frame) {
  const std::string bad_files_path = frame.door_dir + std::string(records::kBadFilesName);
  records::BadFilePatterns bad_files;
  if (platform::FileExists(bad_files_path)) {
    frame.Print("\n\r \xFE BADFILE [" + bad_files_path + "] used");
    bad_files = records::LoadBadFiles(bad_files_path);
  }
  return bad_files;
}

void ReportLayoutFound(frame::BatchFrame& frame, const std::string& listing_name, const ListingLayout& layout) {
  if (!layout.found) return;
  frame.Print("\n\r \xFE Layout found: " + LayoutSwitches(layout) + " (" + LayoutInWords(layout) + ")");
  frame.Log("\xFE Layout of [" + listing_name + "]: " + LayoutSwitches(layout) + " (" + LayoutInWords(layout) + ")");
}

// Skips the lines before the first one read. Result: how many of the
// reader's pieces the parser reads.
std::int64_t SetReadingRange(frame::BatchFrame& frame, ListingReader& reader, const ConvertSettings& settings,
                             std::int64_t pieces) {
  if (settings.skip_lines > 0) {
    frame.Print(Format("\n\r \xFE Starting Reading List on Line #%d", settings.skip_lines));
    std::string_view piece;
    for (std::int32_t i = 0; i < settings.skip_lines && reader.Next(piece); ++i) {
    }
  }
  std::int64_t end_count = pieces;
  if (settings.end_line >= 1 && settings.end_line <= pieces) {
    frame.Print(Format("\n\r \xFE End Reading at Line #%d", settings.end_line));
    end_count = settings.end_line;
  }
  return end_count;
}

void PrintEntryLimits(frame::BatchFrame& frame, const ConvertSettings& settings) {
  if (settings.desc_column > 0)
    frame.Print(Format("\n\r \xFE Starting Reading Description on Column #%d", settings.desc_column));
  if (settings.size_limit_kb != kNoSizeLimit)
    frame.Print(Format("\n\r \xFE Ignore file with size over %ldkb", static_cast<long>(settings.size_limit_kb)));
}

struct EntryTally {
  long entries_read = 0;
  long bad_count = 0;
  long oversize_count = 0;
  long not_held_count = 0;
  std::vector<records::ListEntry> first_entries;
};

// Parses the listing's entries, shows them when asked and adds the accepted
// ones to the database (not on a test run).
EntryTally ConvertEntries(frame::BatchFrame& frame, ListingParser& parser, ListingReader& reader,
                          std::int64_t end_count, const ConvertSettings& settings, DatabaseWriter& database) {
  ShowPanel panel(frame.console);
  panel.PrintEmpty(settings.show);

  EntryTally tally;
  records::ListEntry record;
  parser.Run(reader, end_count, [&](const ParsedEntry& entry) {
    if (entry.status == EntryStatus::kNameNotHeld) {
      ++tally.not_held_count;
      if (settings.bad_log) frame.Log("Name not held: " + entry.name);
      return;
    }
    if (settings.show) {
      panel.ShowEntry(entry);
      if (settings.bad_log && entry.status == EntryStatus::kBadFile) frame.Log("Bad File: " + entry.name);
      if (settings.bad_log && entry.status == EntryStatus::kOversize) frame.Log("Over sized: " + entry.name);
    }
    if (entry.status == EntryStatus::kBadFile) ++tally.bad_count;
    if (entry.status == EntryStatus::kOversize) ++tally.oversize_count;
    if (entry.status == EntryStatus::kAccepted) {
      ToListEntry(entry, record);
      if (!settings.test_only) database.Add(record);
      if (tally.first_entries.size() < kFirstEntriesShown) tally.first_entries.push_back(record);
    }
    ++tally.entries_read;
  });
  return tally;
}

// Only a listing without a single file line (prose, a page of headings)
// is no file listing: it is refused and the database kept as it was.
void RefuseNonListing(frame::BatchFrame& frame, const std::string& listing_name, const std::string& database_path,
                      const LineCounts& counts, std::int64_t lines, long not_held_count) {
  const std::string why =
      Format("%lld of %lld lines that are not blank are no file lines", static_cast<long long>(counts.skipped_lines),
             static_cast<long long>(lines - counts.blank_lines));
  frame.PrintError("\n\r \xFE ERROR: [" + listing_name + "] does not read as a file listing (" + why + "), [" +
                   database_path + "] kept as it was");
  frame.Log("\xFE Not a file listing: [" + listing_name + "] (" + why + "), [" + database_path + "] kept as it was");
  PrintLineCounts(frame, counts, not_held_count);
}

void PrintConvertReport(frame::BatchFrame& frame, const ConvertSettings& settings, const EntryTally& tally,
                        long converted, const LineCounts& counts, const DatabaseWriter& database) {
  frame.Print(Format("\n\r \xFE Total %ld file record(s) were read", tally.entries_read));
  frame.Print(Format("\n\r \xFE Total %ld file record(s) detected as BADFILE", tally.bad_count));
  if (settings.size_limit_kb != kNoSizeLimit)
    frame.Print(Format("\n\r \xFE Total %ld file record(s) over %ldkb", tally.oversize_count,
                       static_cast<long>(settings.size_limit_kb)));
  frame.Print(Format("\n\r \xFE Total %ld file record(s) converted", converted));
  frame.Log(Format("\xFE Total %ld file Record(s) were converted", converted));
  if (settings.append && !settings.test_only)
    frame.Log(Format("\xFE Total %lld file Record(s) in base", static_cast<long long>(database.records_in_file())));
  if (settings.size_limit_kb != kNoSizeLimit)
    frame.Log(Format("\xFE Total %ld file record(s) over %ldkb", tally.oversize_count,
                     static_cast<long>(settings.size_limit_kb)));
  PrintLineCounts(frame, counts, tally.not_held_count);
  PrintFirstEntries(frame, tally.first_entries);
  if (tally.not_held_count > 0)
    frame.Log(Format("\xFE %ld file name(s) too long or not DOS names left out", tally.not_held_count));
}

}  // namespace

int ConvertListing(frame::BatchFrame& frame, const std::string& listing_name, const std::string& out_name,
                   const ConvertSettings& settings) {
  return ConvertListingChecked(frame, listing_name, out_name, settings, false).exit_code;
}

ConvertOutcome ConvertListingChecked(frame::BatchFrame& frame, const std::string& listing_name,
                                     const std::string& out_name, const ConvertSettings& settings,
                                     bool keep_old_when_empty) {
  frame.Log("\xFE Performing All Listing converting");

  platform::File listing;
  if (!OpenListing(frame, listing_name, listing)) return {kExitConvertCannotOpen, 0};
  const std::string database_path = ShownPath(frame.door_dir + out_name + ".DAT");
  DatabaseWriter database;
  if (!OpenDatabase(frame, out_name, database_path, settings, database)) return {kExitConvertCannotOpen, 0};
  const records::BadFilePatterns bad_files = LoadDoorBadFiles(frame);

  ListingReader reader(listing);
  const bool find_layout = !settings.layout_given;
  ListingStudy study;
  const ListingSize size = MeasureListing(reader, find_layout ? &study : nullptr);
  if (size.lines == 0) return {kExitConvertEmptyListing, 0};
  frame.Print(Format("\n\r \xFE Total %lld lines detected", static_cast<long long>(size.lines)));
  ListingLayout layout;
  if (find_layout) {
    layout = study.Result();
    ReportLayoutFound(frame, listing_name, layout);
  }

  const std::int64_t end_count = SetReadingRange(frame, reader, settings, size.pieces);
  PrintEntryLimits(frame, settings);
  ListingParser parser(settings, bad_files, find_layout ? &layout : nullptr);
  const EntryTally tally = ConvertEntries(frame, parser, reader, end_count, settings, database);

  const long converted = tally.entries_read - tally.bad_count - tally.oversize_count;
  if (keep_old_when_empty && converted == 0 && !settings.append) {
    frame.Print("\n\r \xFE No file record converted, [" + database_path + "] kept as it was");
    frame.Log("\xFE No file record in [" + listing_name + "], [" + database_path + "] kept as it was");
    return {kExitConvertEmptyListing, 0};
  }
  const LineCounts& counts = parser.counts();
  if (find_layout && counts.file_lines == 0) {
    RefuseNonListing(frame, listing_name, database_path, counts, size.lines, tally.not_held_count);
    database.Abandon();
    return {kExitListingRefused, 0};
  }
  // A listing that could not be read to its end must not replace the
  // database with its first part: the new database is dropped unwritten.
  std::string error;
  if (reader.failed() || (!settings.test_only && !database.Finish(&error))) {
    const std::string reason = reader.failed() ? "cannot read " + listing_name : error;
    frame.PrintError("\n\r \xFE ERROR Writing [" + frame::PathForError(database_path) + "]: " + reason);
    frame.Log("\xFE Unable to write [" + frame::PathForError(database_path) + "]: " + reason);
    return {kExitConvertCannotOpen, 0};
  }

  PrintConvertReport(frame, settings, tally, converted, counts, database);
  return {0, converted};
}

}  // namespace vs::maint
