#include "poster/poster_run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/dos_path.h"
#include "platform/environment.h"
#include "platform/program_info.h"
#include "poster/base_factory.h"
#include "poster/delete_behind.h"
#include "poster/date_time.h"
#include "poster/file_access.h"
#include "poster/stop_signals.h"
#include "poster/text_reader.h"
#include "poster/text_routines.h"

namespace vs::poster {
namespace {

char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Blanks(std::string text) {
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

std::string Failure(std::string_view what) { return " " + ConsoleSquare() + " " + std::string(what); }

// Feeds the text file into the message: control lines change the settings,
// kludge lines go to AddKludge, all else is text.
void ReadMessageText(PostSettings& settings, TextReader& reader, MessageBase& base) {
  for (;;) {
    const std::string line = reader.ReadLine();
    if (!reader.LineRead()) break;
    if (line.size() >= 2 && line[0] == '%' &&
        ApplySetting(settings, line[1], std::string_view(line).substr(2), false)) {
      continue;
    }
    if (!line.empty() && static_cast<std::uint8_t>(line[0]) == kKludgeMark) {
      base.AddKludge(line);
    } else {
      base.AddLine(line);
    }
  }
}

void PutHeader(PostSettings& settings, MessageBase& base) {
  settings.from_name = Blanks(settings.from_name);
  settings.to_name = Blanks(settings.to_name);
  settings.subject = Blanks(settings.subject);
  base.PutFrom(NameCase(settings.from_name));
  base.PutTo(NameCase(settings.to_name));
  base.PutSubject(settings.subject);
  base.MarkPrivate(settings.private_flag);
  const CalendarTime now = CurrentCalendar();
  char time_text[16];
  std::snprintf(time_text, sizeof time_text, "%02d:%02d:%02d", now.hour % 100, now.minute % 100, now.second % 100);
  base.PutDate(FormatMask(now, "MM-DD-YY"));
  base.PutTime(time_text);
  base.MarkLocal(true);
  base.MarkExport(true);
  base.PutOrig(settings.orig_address);
  base.PutDest(settings.dest_address);
}

// Renames a text file that was not posted to "<name>.unposted", or
// "<name>.unposted.2" and so on when that exists. The new name, or empty
// when the file is gone or cannot be renamed (it then stays as it is).
std::string KeepUnposted(const std::string& path) {
  for (int n = 1; n < 1000; ++n) {
    const std::string kept = path + ".unposted" + (n == 1 ? std::string() : "." + std::to_string(n));
    // link() never replaces an existing file, unlike rename().
    if (::link(path.c_str(), kept.c_str()) == 0) {
      ::unlink(path.c_str());
      return kept;
    }
    if (errno == EEXIST) continue;
    // A file system without links: rename, having looked that the name is free.
    if (::access(kept.c_str(), F_OK) != 0 && ::rename(path.c_str(), kept.c_str()) == 0) return kept;
    return {};
  }
  return {};
}

// "JAM base C:\MSG\FREQ (/srv/bbs/msg/freq)" for /AJC:\MSG\FREQ: the
// format's name in place of its letter, and the host path.
std::string DescribeArea(std::string_view area_spec) {
  if (area_spec.empty()) return "no area given (/A)";
  struct Named {
    char letter;
    const char* name;
    std::size_t digits;  // the board or area number before the path
  };
  static constexpr Named kNames[] = {{'J', "JAM base ", 0},
                                     {'S', "Squish base ", 0},
                                     {'F', "*.MSG directory ", 0},
                                     {'H', "Hudson board ", 3},
                                     {'E', "Ezycom area ", 4}};
  const char letter = UpperCase(area_spec.substr(0, 1))[0];
  for (const Named& named : kNames) {
    if (named.letter != letter) continue;
    const std::string_view rest = area_spec.substr(1);
    const std::string_view dir = rest.substr(std::min(named.digits, rest.size()));
    const platform::HostPath host = platform::ToHostPath(dir);
    std::string text = named.name + std::string(rest);
    if (host.ok && host.path != dir) text += " (" + host.path + ")";
    return text;
  }
  return "unknown area type " + std::string(area_spec.substr(0, 1)) + " in /A" + std::string(area_spec);
}

// An empty line for each text file deleted. A console may block (a pipe
// nobody reads, a terminal stopped with XOFF): the base is let go first.
void WriteDeleted(std::size_t count, RunArea& area, std::ostream& console) {
  if (count == 0) return;
  area.LetGo();
  console << std::string(count, '\n');
}

// Posts one text file (host path) into area and hands it to deletes.
// Whatever is said of it comes after the lines of the files deleted before.
PostResult PostText(PostSettings& settings, const std::string& path, RunArea& area, DeleteBehind& deletes,
                    std::ostream& console) {
  auto say = [&]() -> std::ostream& {
    area.LetGo();
    WriteDeleted(deletes.Settle(), area, console);
    return console;
  };
  PostResult result = kPosted;
  TextReader reader;
  // A text that another program holds is waited for with the base let go.
  int opened = reader.Open(path, 1);
  if (opened != 0) {
    area.LetGo();
    opened = reader.Open(path);
  }
  if (opened != 0) {
    say() << Failure("Unable to open msg text file: ") << path << '\n';
    result = kTextUnreadable;
  } else if (MessageBase* base = area.Open(); base == nullptr) {
    say() << Failure("Unable to open msg base: ") << DescribeArea(settings.area_spec) << '\n';
    if (!area.problem().empty()) console << Failure(area.problem()) << '\n';
    result = kBaseUnavailable;
  } else {
    base->StartNew();
    ReadMessageText(settings, reader, *base);
    PutHeader(settings, *base);
    if (area.Save() != 0) {
      say() << Failure("Error saving message") << '\n';
      result = kSaveFailed;
      area.Close();
    } else if (base->text_cut()) {
      say() << Failure("Message text cut to fit the message base") << '\n';
    }
  }
  reader.Close();
  if (result == kPosted) {
    if (settings.delete_after) WriteDeleted(deletes.Delete(path), area, console);
  } else if (std::string kept = KeepUnposted(path); !kept.empty()) {
    say() << Failure("Text kept as ") << kept << '\n';
  }
  return result;
}

}  // namespace

std::string ConsoleSquare() {
  // Off a terminal (cron mail, the journal) only what the locale names.
  return platform::LocaleIsUtf8() ? "\xE2\x96\xA0" : ::isatty(STDOUT_FILENO) == 1 ? "\xFE" : "*";
}

bool ApplySetting(PostSettings& settings, char letter, std::string_view value, bool area_allowed) {
  switch (UpperLetter(letter)) {
    case 'A':
      if (!area_allowed) return false;
      settings.area_spec = std::string(CutTo(value, 128));
      return true;
    case 'F': settings.from_name = std::string(CutTo(value, 50)); return true;
    case 'T': settings.to_name = std::string(CutTo(value, 50)); return true;
    case 'S': settings.subject = std::string(CutTo(value, 100)); return true;
    case 'O': settings.dest_address = ReadAddress(value, settings.orig_address); return true;
    case 'D': settings.orig_address = ReadAddress(value, settings.dest_address); return true;
    case 'P': settings.private_flag = true; return true;
    case 'E': settings.delete_after = true; return true;
    default: return false;
  }
}

bool ApplyParameter(PostSettings& settings, std::string_view parameter) {
  if (parameter.empty() || (parameter[0] != '-' && parameter[0] != '/') || platform::IsHostPathArgument(parameter)) {
    settings.text_pattern = std::string(CutTo(parameter, 255));
    return true;
  }
  return parameter.size() >= 2 && ApplySetting(settings, parameter[1], parameter.substr(2), true);
}

std::string AreaDriveError(std::string_view area_spec) {
  const std::size_t colon = area_spec.find(':');
  return colon == std::string_view::npos || colon == 0 ? std::string()
                                                       : platform::DriveMapError(area_spec.substr(colon - 1));
}

MessageBase* RunArea::Open() {
  if (base_) return base_.get();
  problem_.clear();
  // The poster reaches the base only through its posting operations.
  base_ = area_spec_.empty() ? nullptr : MakeMessageArea(area_spec_[0]);
  if (!base_) return nullptr;
  base_->AttachPath(std::string_view(area_spec_).substr(1));
  if (base_->OpenCreatingMissing() != 0) {
    problem_ = base_->problem();
    base_.reset();
  }
  return base_.get();
}

MsgError RunArea::Save() {
  if (saves_held_ == 0 && base_->TryHoldLock()) saves_held_ = 1;
  const MsgError rc = base_->SaveNew();
  if (saves_held_ > 0 && (rc != 0 || saves_held_++ == kSavesPerHold)) LetGo();
  return rc;
}

void RunArea::LetGo() {
  if (saves_held_ > 0) base_->UnlockBase();
  saves_held_ = 0;
}

void RunArea::Close() {
  LetGo();
  if (base_) base_->CloseBase();
  base_.reset();
}

PostResult PostTextFile(PostSettings& settings, const std::string& path, RunArea& area, std::ostream& console) {
  DeleteBehind deletes(false);
  return PostText(settings, path, area, deletes, console);
}

PostResult PostTextFile(PostSettings& settings, const std::string& path, std::ostream& console) {
  RunArea area(settings.area_spec);
  return PostTextFile(settings, path, area, console);
}

int RunPoster(const std::vector<std::string>& parameters, std::ostream& console, std::ostream& errors) {
  if (parameters.empty()) {
    errors << kPosterUsage;
    return kExitNoParameter;
  }
  PostSettings settings;
  for (const std::string& parameter : parameters) {
    if (!ApplyParameter(settings, parameter)) {
      errors << "Invalid cmd line param: " << parameter << '\n' << kPosterUsage;
      return kExitUsage;
    }
  }
  for (const std::string& error :
       {platform::DriveMapError(settings.text_pattern), AreaDriveError(settings.area_spec)}) {
    if (!error.empty()) {
      errors << "vsdimprt: " << error << '\n';
      return kExitDriveUnmapped;
    }
  }
  console << '\n';
  const std::vector<std::string> paths = FindFullNames(settings.text_pattern).paths;
  if (paths.empty()) {
    console << Failure("No msg text file matches: ") << settings.text_pattern << '\n';
    return kTextUnreadable;
  }
  // Many files are deleted behind the posting; a stop signal then ends the
  // run once the posted ones are deleted.
  const bool many = paths.size() > 1;
  std::optional<StopSignals> stop_signals;
  if (many) stop_signals.emplace();
  RunArea area(settings.area_spec);
  int result = kPosted;
  {
    DeleteBehind deletes(many);
    for (const std::string& path : paths) {
      if (stop_signals && stop_signals->Caught() != 0) break;
      const PostResult posted = PostText(settings, path, area, deletes, console);
      if (result == kPosted) result = posted;
      console.flush();
    }
    WriteDeleted(deletes.Settle(), area, console);
  }
  area.Close();
  console.flush();
  if (stop_signals) stop_signals->DieOfCaught();
  return result;
}

}  // namespace vs::poster
