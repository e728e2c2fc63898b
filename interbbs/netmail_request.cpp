/*
 * Builds *.MSG netmail messages that ask a remote system for a file, writes them into the netmail
 * directory under the next free number, and looks for one already there. BuildNetmailMessage
 * encodes the binary header, then the kludge lines. WriteNetmailRequest writes the whole message
 * to a temporary file and publishes it under the number from NextMessageNumber, stepping past
 * numbers another writer has taken. NetmailRequestPresent recognises a request by its subject and
 * by the MSGID line with the same serial.
 */
#include "interbbs/netmail_request.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <new>
#include <random>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/find_files.h"
#include "platform/replace_file.h"
#include "formats/net_address.h"
#include "formats/stored_message_header.h"

namespace vs::interbbs {

using formats::NetAddress;

namespace {

// A number taken by another writer makes us try the next; this bounds that.
constexpr int kCreateAttempts = 1000;

std::string Format(const char* format, auto... args) {
  char buffer[96];
  // Output longer than the buffer allows is cut.
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

std::string DateField(std::time_t when) {
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::tm t = platform::LocalTime(when);
  // Formats day, month name and two-digit year, then two spaces and the time, each number
  // zero-padded to two digits.
  return Format("%02.2d %s %02.2d  %02.2d:%02.2d:%02.2d", t.tm_mday, kMonths[t.tm_mon % 12], t.tm_year % 100, t.tm_hour,
                t.tm_min, t.tm_sec);
}

std::uint16_t Attributes(const NetmailRequest& r) {
  namespace bits = formats::stored_message;
  // Every message is marked local; the other bits follow the request's flags.
  std::uint16_t attr = bits::kLocal;
  if (r.crash) attr |= bits::kCrash;
  if (r.hold) attr |= bits::kHold;
  if (r.file_request) attr |= bits::kFileRequest;
  if (r.private_message) attr |= bits::kPrivate;
  if (r.kill_sent) attr |= bits::kKillSent;
  return attr;
}

std::string MsgidLine(const NetAddress& orig, std::uint32_t serial) {
  // The serial is written in lower-case hex without padding, and the point appears only when it is
  // nonzero. NetmailRequestPresent searches for this same line, so the two must stay identical.
  if (orig.point != 0)
    return Format("\x01MSGID: %u:%u/%u.%u %lx\r", orig.zone, orig.net, orig.node, orig.point,
                  static_cast<unsigned long>(serial));
  return Format("\x01MSGID: %u:%u/%u %lx\r", orig.zone, orig.net, orig.node, static_cast<unsigned long>(serial));
}

std::string KludgeLines(const NetAddress& dest, const NetAddress& orig, std::uint32_t serial) {
  std::string text;
  // TOPT and FMPT carry nonzero points, and INTL is added only when the zones differ. Each line
  // ends in CR.
  if (dest.point != 0) text += Format("\x01TOPT %u\r", dest.point);
  if (orig.point != 0)
    text += Format(
        "\x01"
        "FMPT %u\r",
        orig.point);
  if (dest.zone != orig.zone)
    text += Format("\x01INTL %u:%u/%u %u:%u/%u\r", dest.zone, dest.net, dest.node, orig.zone, orig.net, orig.node);
  text += MsgidLine(orig, serial);
  text += "\x01PID: Vostran 1.00\r";
  // This extra CR ends the kludge block, and the message has no other text.
  text += '\r';
  return text;
}

}  // namespace

std::string BuildNetmailMessage(const NetmailRequest& request, std::time_t when, std::uint32_t serial) {
  NetAddress dest, orig;
  formats::ParseNetAddress(request.destination, dest);
  formats::ParseNetAddress(request.origin, orig);

  formats::StoredMessageHeader header;
  header.from = request.from_name;
  header.to = request.to_name;
  header.subject = request.subject;
  header.date_time = DateField(when);
  header.dest_node = dest.node;
  header.orig_node = orig.node;
  header.orig_net = orig.net;
  header.dest_net = dest.net;
  header.dest_zone = dest.zone;
  header.orig_zone = orig.zone;
  header.dest_point = dest.point;
  header.orig_point = orig.point;
  header.attribute = Attributes(request);
  std::array<std::uint8_t, formats::stored_message::kHeaderSize> bytes{};
  header.Encode(bytes.data());

  std::string message(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  message += KludgeLines(dest, orig, serial);
  // The NUL ends the message text.
  message += '\0';
  return message;
}

std::uint32_t MessageSerial(std::time_t now) {
  // Seeded once per process from the time and the pid; because it is static, later calls draw
  // further numbers. The serial is the time plus 0 to 32767.
  static std::minstd_rand random(static_cast<unsigned>(now) ^ static_cast<unsigned>(getpid()));
  return static_cast<std::uint32_t>(now) + static_cast<std::uint32_t>(random() % 32768);
}

std::uint64_t NextMessageNumber(std::string_view netmail_dir) {
  const platform::FindResult found = platform::FindFiles(platform::WithTrailingBackslash(netmail_dir) + "*.msg");
  std::uint64_t highest = 0;
  for (const platform::FoundFile& file : found.files) {
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < file.name.size() && file.name[i] >= '0' && file.name[i] <= '9'; ++i)
      number = number * 10 + static_cast<std::uint32_t>(file.name[i] - '0');
    if (number > highest) highest = number;
  }
  return highest + 1;
}

// Reads each *.msg whole and skips files shorter than the header. A match needs the same subject
// and the MSGID line after the header, so a serial of 0 looks for a MSGID with serial 0.
bool NetmailRequestPresent(const NetmailRequest& request) {
  NetAddress orig;
  formats::ParseNetAddress(request.origin, orig);
  const std::string msgid = MsgidLine(orig, request.serial);
  const platform::FindResult found =
      platform::FindFiles(platform::WithTrailingBackslash(request.netmail_dir) + "*.msg");
  for (const platform::FoundFile& file : found.files) {
    std::ifstream in(file.host_path, std::ios::binary);
    const std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (message.size() < formats::stored_message::kHeaderSize) continue;
    const formats::StoredMessageHeader header =
        formats::StoredMessageHeader::Decode(reinterpret_cast<const std::uint8_t*>(message.data()));
    if (header.subject == request.subject &&
        message.find(msgid, formats::stored_message::kHeaderSize) != std::string::npos)
      return true;
  }
  return false;
}

RequestOutcome WriteNetmailRequest(const NetmailRequest& request) {
  RequestOutcome outcome;
  NetAddress dest;
  // A destination from which ParseNetAddress reads nothing is rejected.
  if (request.destination.empty() || formats::ParseNetAddress(request.destination, dest) == 0) {
    outcome.result = kRequestNoAddress;
    return outcome;
  }
  if (!platform::DirectoryExists(request.netmail_dir)) {
    outcome.result = kRequestNoNetmailDir;
    return outcome;
  }
  // An empty sender name is also reported as a missing address.
  if (request.from_name.empty()) {
    outcome.result = kRequestNoAddress;
    return outcome;
  }
  std::string message;
  // Only an allocation failure while building becomes its own result code. A serial of 0 asks for
  // a fresh one.
  try {
    const std::time_t now = platform::Now();
    message = BuildNetmailMessage(request, now, request.serial != 0 ? request.serial : MessageSerial(now));
  } catch (const std::bad_alloc&) {
    outcome.result = kRequestNoMemory;
    return outcome;
  }

  // Made whole under a temporary name the mailer does not look at, then
  // put in place under the first free number: a kill never leaves half a
  // request for the mailer to read.
  const std::string dir = platform::WithTrailingBackslash(request.netmail_dir);
  const platform::HostPath stem = platform::ToHostPath(dir + "NEW.MSG");
  std::string temp;
  // If the host path or the temporary file fails, rc is EIO. The loop is then skipped and the
  // result is kRequestCannotCreate.
  const int fd = stem.ok ? platform::CreateTemporaryFor(stem.path, &temp) : -1;
  int rc = fd < 0 ? EIO : platform::WriteAll(fd, message.data(), message.size());
  std::uint64_t number = NextMessageNumber(request.netmail_dir);
  for (int attempt = 0; rc == 0 && attempt < kCreateAttempts; ++attempt, ++number) {
    const platform::HostPath target = platform::ToHostPath(dir + std::to_string(number) + ".msg");
    rc = target.ok ? platform::PublishNewFile(fd, temp, target.path) : ENOENT;
    // EEXIST means another writer took that number, so the next one is tried, up to
    // kCreateAttempts. Any other error ends the loop.
    if (rc == EEXIST) {
      rc = 0;
      continue;
    }
    if (rc != 0) break;
    close(fd);
    outcome.result = kRequestWritten;
    outcome.number = number;
    outcome.host_path = target.path;
    return outcome;
  }
  // On failure, the temporary file is removed and its descriptor closed.
  if (fd >= 0) {
    unlink(temp.c_str());
    close(fd);
  }
  outcome.result = kRequestCannotCreate;
  return outcome;
}

}  // namespace vs::interbbs
