#pragma once
// FidoNet file requests as FTS-0001 stored messages ("%ld.msg") in a netmail
// directory: the 190-byte header (formats/stored_message_header.h) with the
// zones and points in bytes 176-183, kludge lines, a CR and a closing NUL.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace vs::interbbs {

// Write results.
inline constexpr int kRequestWritten = 0;
inline constexpr int kRequestCannotCreate = 2;  // not created or not completely written
inline constexpr int kRequestNoAddress = 3;     // no destination address, or empty from-name
inline constexpr int kRequestNoMemory = 4;
inline constexpr int kRequestNoNetmailDir = 5;

struct NetmailRequest {
  std::string netmail_dir;  // DOS path text, with or without trailing backslash
  std::string origin;       // address text of this system
  std::string destination;  // address text of the remote system
  std::string from_name = "Vostrand";
  std::string to_name = "Sysop";
  std::string subject;  // the file to request
  bool crash = false;
  bool hold = false;
  bool file_request = true;
  bool private_message = false;
  bool kill_sent = true;
  // The MSGID serial; 0 for a fresh one. A writer that may die names it
  // beforehand, so that its message can be found again.
  std::uint32_t serial = 0;
};

struct RequestOutcome {
  int result = kRequestCannotCreate;
  std::uint64_t number = 0;  // message number when written
  std::string host_path;     // file written
};

// The whole message file: header, kludge lines (TOPT, FMPT, INTL, MSGID,
// PID), a closing CR and the NUL. when: local time of the date field; serial:
// the MSGID serial.
std::string BuildNetmailMessage(const NetmailRequest& request, std::time_t when, std::uint32_t serial);

// Seconds since 1970 plus a pseudo-random 0-32767, as 32 bits.
std::uint32_t MessageSerial(std::time_t now);

// Largest leading number of the "*.msg" names in the directory, plus 1
// (names without leading digits count as 0); 1 when there are none.
std::uint64_t NextMessageNumber(std::string_view netmail_dir);

// Whether the netmail directory holds the request's message: its subject
// and its MSGID serial (which must be given).
bool NetmailRequestPresent(const NetmailRequest& request);

// Writes the request as the next free message. The file is created
// exclusively: a number taken meanwhile by another writer is skipped, never
// written over.
RequestOutcome WriteNetmailRequest(const NetmailRequest& request);

}  // namespace vs::interbbs
