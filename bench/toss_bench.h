#pragma once
// The poster's rate beside a Linux tosser's, printed by the poster benchmark.
#include <string>

namespace vs::bench {

// Times the vsdimprt program at poster (a path) and crashmail, when
// installed, and prints both rates and their ratio. Result: 0, or 1 when
// either failed to store every message.
int PrintTossComparison(const std::string& poster);

}  // namespace vs::bench
