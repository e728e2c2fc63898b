#pragma once
// One message base of any format, as the poster sees it: the caller makes
// the variant for the area letter (base_factory.h), hands it the format's
// path text, opens the base, builds one message through the setters and
// text operations, saves it and closes the base. Reading, searching and
// maintenance are the reader's (message_reader.h).
//
// Errors are 16-bit codes: 0 success, otherwise a DOS error number or a code
// of the variant. Texts handed in are cut by each variant to its field's
// width.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/net_address.h"

namespace vs::poster {

using formats::NetAddress;
using MsgError = std::uint16_t;
using MsgNumber = std::int32_t;

enum AreaKind : int { kLocalArea = 0, kEchomailArea = 1, kNetmailArea = 2 };

inline constexpr std::uint8_t kCarriageReturn = 13;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kSoftLineEnd = 141;
inline constexpr std::uint8_t kKludgeMark = 1;

// OpenCreatingMissing: some files of the base exist and others do not.
inline constexpr MsgError kIncompleteBase = 910;

class MessageBase {
 public:
  MessageBase() = default;
  MessageBase(const MessageBase&) = delete;
  MessageBase& operator=(const MessageBase&) = delete;
  // Releases the work areas (files left open are closed).
  virtual ~MessageBase() = default;

  virtual void AttachPath(std::string_view path) = 0;
  virtual MsgError OpenBase() = 0;
  // Opens the base, first creating it empty when none of its files exists,
  // as tossers create their areas. A base found in part is neither created
  // nor changed: kIncompleteBase, with problem() naming what is missing.
  // Formats whose open creates a missing base already keep OpenBase.
  virtual MsgError OpenCreatingMissing();
  virtual MsgError CloseBase() = 0;

  // The message under construction: StartNew begins the next one, on a base
  // that may have saved others before it.
  virtual void StartNew() = 0;
  virtual void PutFrom(std::string_view name) = 0;
  virtual void PutTo(std::string_view name) = 0;
  virtual void PutSubject(std::string_view subject) = 0;
  virtual void PutDate(std::string_view date_text) = 0;  // "MM-DD-YY"
  virtual void PutTime(std::string_view time_text) = 0;  // "HH:MM" or longer
  virtual void PutOrig(const NetAddress& address) = 0;
  virtual void PutDest(const NetAddress& address) = 0;
  virtual void MarkPrivate(bool on) = 0;
  virtual void MarkLocal(bool on) = 0;
  virtual void MarkExport(bool on);
  virtual void AddChar(std::uint8_t c) = 0;
  virtual void AddText(std::string_view text);    // AddChar for each character
  virtual void AddLine(std::string_view text);    // AddText, then a carriage return
  virtual void AddKludge(std::string_view line);  // the line starts with character 1
  virtual MsgError SaveNew() = 0;

  // Characters of the message under construction were dropped because the
  // format holds no more.
  bool text_cut() const { return text_cut_; }
  // What the latest failed open found wrong, in words; empty when it says
  // no more than its code.
  const std::string& problem() const { return problem_; }

 protected:
  bool text_cut_ = false;
  // The current line has no line end yet.
  bool line_open_ = false;
  std::string problem_;
};

}  // namespace vs::poster
