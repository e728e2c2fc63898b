/*
 * Keeps LISTREQ.VSD, a text file with one request per line. Every change goes through
 * UpdateListRequests: it locks the file, parses it through that locked handle and lets a callback
 * edit the list. It replaces the file whole only when the callback reports a change. Ages compare
 * whole day numbers.
 */
#include "records/list_requests.h"

#include <cstdio>
#include <functional>
#include <sstream>

#include "platform/ascii_text.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/find_files.h"
#include "platform/replace_file.h"

namespace vs::records {
namespace {

bool SameSystem(const ListRequest& request, std::string_view list_name, std::string_view address) {
  return platform::UpperAscii(request.list_name) == platform::UpperAscii(list_name) &&
         platform::UpperAscii(request.address) == platform::UpperAscii(address);
}

bool WriteListRequests(std::string_view dos_path, const std::vector<ListRequest>& requests, std::string* error) {
  std::string text;
  for (const ListRequest& r : requests) text += r.list_name + " " + r.address + " " + r.date + "\r\n";
  return platform::ReplaceFileContents(dos_path, text, error);
}

std::vector<ListRequest> ParseListRequests(platform::File& file) {
  std::string text;
  char buffer[4096];
  for (long n; (n = file.Read(buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  std::vector<ListRequest> requests;
  std::istringstream lines(text);
  // getline drops only the LF, but a trailing CR is whitespace to >>, so it never ends up in date.
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    ListRequest request;
    // A line with fewer than three words is dropped, and any words after the third are ignored.
    if (words >> request.list_name >> request.address >> request.date) requests.push_back(request);
  }
  return requests;
}

// Read, change and replace under the file's lock, so that FREQ, PACK and an
// arriving list running at once cannot lose each other's change. change
// returns false when it changed nothing.
bool UpdateListRequests(std::string_view dos_path, std::string* error,
                        const std::function<bool(std::vector<ListRequest>&)>& change) {
  platform::File locked;
  const int rc = platform::LockForReplace(locked, dos_path);
  if (rc != platform::kDosOk) {
    if (error) *error = "cannot lock it (DOS error " + std::to_string(rc) + ")";
    return false;
  }
  std::vector<ListRequest> requests = ParseListRequests(locked);
  // When change returns false, nothing is written and the result is true. Otherwise the result is
  // that of the replacement.
  return !change(requests) || WriteListRequests(dos_path, requests, error);
}

// Days since 1970 of a local calendar day; -1 when the text is no date.
long DayNumber(const std::string& date) {
  int year = 0, month = 0, day = 0;
  char rest = 0;
  // The count must be exactly 3: any character after the day fills rest and gives 4, so that text
  // is refused.
  if (std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &rest) != 3) return -1;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;  // midday: a change of summer time cannot move the day
  // timegm reads the fields as UTC, so midday divided by 86400 gives one whole day number. A
  // negative t, including the -1 of a failed conversion, means no date.
  const std::time_t t = timegm(&tm);
  return t < 0 ? -1 : static_cast<long>(t / 86400);
}

}  // namespace

std::vector<ListRequest> ReadListRequests(std::string_view dos_path) {
  platform::File file;
  if (platform::OpenShared(file, dos_path, platform::OpenFlags{}, {}, 0) != platform::kDosOk) return {};
  return ParseListRequests(file);
}

bool AddListRequest(std::string_view dos_path, const ListRequest& request, std::string* error) {
  return UpdateListRequests(dos_path, error, [&](std::vector<ListRequest>& requests) {
    // Any earlier request of the same system is dropped first, so a renewal replaces its line
    // instead of adding a second one.
    std::erase_if(requests, [&](const ListRequest& r) { return SameSystem(r, request.list_name, request.address); });
    requests.push_back(request);
    return true;
  });
}

bool RemoveListRequests(std::string_view dos_path, std::string_view list_name, std::string_view address,
                        std::string* error) {
  if (!platform::FileExists(dos_path)) return true;
  return UpdateListRequests(dos_path, error, [&](std::vector<ListRequest>& requests) {
    // The callback reports a change only when something was erased, so an unchanged file stays
    // unwritten.
    return std::erase_if(requests, [&](const ListRequest& r) { return SameSystem(r, list_name, address); }) > 0;
  });
}

bool ListRequestOpen(const ListRequest& request, const std::tm& today, int keep_days) {
  const long requested = DayNumber(request.date);
  if (requested < 0) return false;
  // With keep_days 7, a request 0 to 7 days old is open. A date after today gives a negative age
  // and is closed.
  const long age = DayNumber(RequestDate(today)) - requested;
  return age >= 0 && age <= keep_days;
}

std::string RequestDate(const std::tm& day) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
  return text;
}

}  // namespace vs::records
