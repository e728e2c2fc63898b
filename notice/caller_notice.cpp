/*
 * Posts a notice into the caller's message base by running an external poster program.
 * PostToCaller writes the text in DOS form to kNoticeFile, builds a /T recipient switch and an /A
 * area switch from the setup's base type, runs the poster with those three arguments, and then
 * deletes the notice file. text_size and room let the caller compare the text with what the base
 * can hold. PosterFailureText turns a failed run into words, and RemoveKeptCopies deletes the
 * poster's saved copy of this text.
 */
#include "notice/caller_notice.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/file.h"

namespace vs::notice {

std::string RecipientSwitch(std::string_view user_name) {
  std::string name(user_name);
  // Spaces become underscores so the name travels as one argument: "Sys Op" becomes "/TSys_Op".
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return "/T" + name;
}

std::string AreaSwitch(const records::SetupRecord& setup) {
  // Base-type bits are tested JAM, Squish, Ezycom, so the first set bit wins and no bit means
  // Hudson; area 12 in Ezycom gives "/AE0012" followed by HudsonPath.
  if (setup.MessageBaseType & records::kBaseJam) return "/AJ" + setup.JamBaseName;
  if (setup.MessageBaseType & records::kBaseSquish) return "/AS" + setup.JamBaseName;
  if (setup.MessageBaseType & records::kBaseEzycom) {
    return frame::Format("/AE%04d%s", setup.MessageArea, setup.HudsonPath.c_str());
  }
  return frame::Format("/AH%03d%s", setup.MessageArea, setup.HudsonPath.c_str());
}

std::size_t MessageTextRoom(const records::SetupRecord& setup) {
  if (setup.MessageBaseType & records::kBaseJam) return std::size_t{16} * 1024 * 1024;
  if (setup.MessageBaseType & records::kBaseSquish) return 34000;
  if (setup.MessageBaseType & records::kBaseEzycom) return 16001;
  return std::size_t{64} * 255;  // Hudson: 64 text blocks of 255 characters
}

std::string PosterFailureText(const platform::SpawnResult& run) {
  if (!run.started) return frame::SystemErrorText(run.error);
  if (run.signal != 0) return frame::Format("ended by signal %d", run.signal);
  switch (run.exit_code) {
    case 3: return "exit code 3: the text file could not be opened";
    case 4: return "exit code 4: the message base could not be opened";
    case 5: return "exit code 5: the message could not be saved";
    default: return frame::Format("exit code %d", run.exit_code);
  }
}

namespace {

// A failed poster keeps the text beside it as "VOSTRAND.TMP.unposted..."; the
// notice stays with the run, so that copy goes, and the console says why
// after the poster's "Text kept as".
void RemoveKeptCopies(frame::BatchFrame& frame, const std::string& bytes) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    const std::string name = entry.path().filename().string();
    // rfind at position 0 is a prefix test on the file name.
    if (name.rfind(std::string(kNoticeFile) + ".unposted", 0) != 0) continue;
    platform::File copy;
    if (copy.Open(entry.path().string(), platform::FlagsForMode("rb")) != 0) continue;
    std::string kept(static_cast<std::size_t>(std::max<std::int64_t>(copy.Size(), 0)), '\0');
    // Only a copy that equals this run's bytes exactly is deleted, so copies of other texts stay;
    // a copy of a different size is not read.
    const bool same = kept.size() == bytes.size() && copy.ReadExact(kept.data(), kept.size()) && kept == bytes;
    copy.Close();
    if (same && std::filesystem::remove(entry.path(), ec)) {
      frame.Print("\n\r \xFE Notice not posted: it stays queued and the next run posts it, so the poster's copy " +
                  name + " was deleted");
    }
  }
}

}  // namespace

PosterRun PostToCaller(frame::BatchFrame& frame, const std::string& poster, const std::string& text,
                       std::string_view user_name) {
  PosterRun result;
  const std::string bytes = frame::DosText(text);
  {
    platform::File notice;
    result.written =
        notice.OpenDos(kNoticeFile, platform::FlagsForMode("w")) == 0 && notice.Write(bytes) && notice.Close() == 0;
  }
  result.recipient = RecipientSwitch(user_name);
  result.area = AreaSwitch(frame.setup);
  // Every line end becomes one CR in the base, and the last line gets one.
  result.text_size = text.size() + 1;
  result.room = MessageTextRoom(frame.setup);
  // No run when the notice could not be written, so result.run stays default.
  if (result.written) result.run = frame.RunChild(poster, {kNoticeFile, result.recipient, result.area});
  // Removed in every case, so a later run never finds this notice file left over.
  unlink(kNoticeFile);
  if (result.written && !result.posted()) RemoveKeptCopies(frame, bytes);
  return result;
}

}  // namespace vs::notice
