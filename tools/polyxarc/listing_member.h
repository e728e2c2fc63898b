#pragma once
// Which member of an archived master file list is the listing: the member
// named by the sysop, else the largest member that reads as text.
#include <string>

namespace vs::polyxarc {

struct ListingChoice {
  int status = 0;     // an ExtractStatus
  std::string name;   // the member's last name component, when found
  std::string error;  // when status != 0 or no member fits
};

// wanted: a member name (last component, case ignored), or empty for the
// largest text member. A member whose name holds wildcards is never chosen.
// Found nothing: status kExtractOk with an empty name.
ListingChoice ChooseListingMember(const std::string& archive_path, const std::string& wanted);

}  // namespace vs::polyxarc
