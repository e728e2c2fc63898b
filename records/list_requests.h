#pragma once
// LISTREQ.VSD in the door directory: the master-list requests still waiting
// for their answer, so that a list arriving under another name than the one
// asked for (a magic name such as FILES) is known as that system's list.
// A text file, one request a line: "LISTNAME ADDRESS YYYY-MM-DD" (CR LF).
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace vs::records {

inline constexpr std::string_view kListRequestsName = "LISTREQ.VSD";

struct ListRequest {
  std::string list_name;  // ListName of the system
  std::string address;    // SystemAddress as written in SYSTEM.DAT
  std::string date;       // YYYY-MM-DD, local day of the request
};

// Lines that do not hold three words are skipped; a missing file holds none.
std::vector<ListRequest> ReadListRequests(std::string_view dos_path);

// Adds (or renews the date of) the request of one system. Result: true when
// the file was replaced; error says why not.
bool AddListRequest(std::string_view dos_path, const ListRequest& request, std::string* error);

// Removes the system's requests: its list has come. Also true when there
// was none.
bool RemoveListRequests(std::string_view dos_path, std::string_view list_name, std::string_view address,
                        std::string* error);

// Whether a request dated date is still open on the day today after
// keep_days days (older ones are given up, as queued requests are).
bool ListRequestOpen(const ListRequest& request, const std::tm& today, int keep_days);

// "YYYY-MM-DD" of a local date.
std::string RequestDate(const std::tm& day);

}  // namespace vs::records
