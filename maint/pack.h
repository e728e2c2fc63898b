#pragma once
// The queue packing of PACK: DEL requests removed, SEN requests older than
// KeepDays expired (one notice per caller listing all his expired files,
// his committed credits released), the queue replaced.
#include <cstdint>
#include <string>
#include <vector>

#include "records/queued_request.h"
#include "frame/frame.h"

namespace vs::maint {

inline constexpr std::size_t kPackTableSize = 600;

// KeepDays as PACK counts it: 0 stands for 2.
int EffectiveKeepDays(std::int16_t keep_days);

// SEN and older than keep_days by the local clock; a request queued late in
// one year ages across the year end.
bool IsExpired(const records::QueuedRequest& request, int keep_days);

// The notice text (LF line ends) for caller about his expired files.
std::string ExpiryNoticeText(const std::string& caller, int keep_days, const std::string& system_name,
                             const std::vector<std::string>& files);

// Result: the exit code (0, kExitProgramMissing, or notice's
// kExitQueueUnavailable or kExitWorkKept).
int PackQueue(frame::BatchFrame& frame);

}  // namespace vs::maint
