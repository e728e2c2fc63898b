#pragma once
// The poster's notice, posted through the calls and in the order the poster
// makes them, for the Hudson, Squish and Ezycom tests.
#include <string>
#include <string_view>
#include <vector>

#include "poster/message_area.h"

namespace vs::poster::testing {

struct Notice {
  std::vector<std::string> lines{"Hello"};
  std::string from = "Vostrand";
  std::string to = "John Smith";
  std::string subject = "Your File Request Has Arrived";
  std::string date = "03-05-95";
  std::string time = "14:07:33";
  NetAddress orig{2, 250, 101, 0};
  NetAddress dest{2, 250, 101, 0};
};

inline MsgError PostNotice(MessageBase& base, const Notice& notice = Notice{}) {
  base.StartNew();
  for (const std::string& line : notice.lines) base.AddLine(line);
  base.PutFrom(notice.from);
  base.PutTo(notice.to);
  base.PutSubject(notice.subject);
  base.MarkPrivate(true);
  base.PutDate(notice.date);
  base.PutTime(notice.time);
  base.MarkLocal(true);
  base.MarkExport(true);
  base.PutOrig(notice.orig);
  base.PutDest(notice.dest);
  return base.SaveNew();
}

// All lines of the current message through the format's own reading calls.
inline std::vector<std::string> ReadLines(MessageArea& base, std::size_t width = 79) {
  std::vector<std::string> lines;
  base.StartTextRead();
  while (!base.TextEnded()) lines.push_back(base.NextLine(width));
  return lines;
}

}  // namespace vs::poster::testing
