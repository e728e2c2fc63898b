/*
 * Converts a LIMITS.VSD row between its 28-byte form and LimitRule, field by field at fixed
 * offsets, with the four flag bytes copied raw.
 */
#include "records/limit_rule.h"

namespace vs::records {

using namespace platform;

void LimitRule::Encode(Byte* out) const {
  PutI32(out + 0, SecurityLevel);
  PutI16(out + 4, Deleted);
  PutI16(out + 6, CheckFlags);
  out[8] = FlagsA;
  out[9] = FlagsB;
  out[10] = FlagsC;
  out[11] = FlagsD;
  PutI16(out + 12, MaxFreqs);
  PutI32(out + 14, CostPer100K);
  // CostPer100K ends at byte 18, so bytes 18 to 27 are zeroed, and Decode never reads them.
  for (std::size_t i = 18; i < kSize; ++i) out[i] = 0;
}

LimitRule LimitRule::Decode(const Byte* in) {
  LimitRule r;
  r.SecurityLevel = GetI32(in + 0);
  r.Deleted = GetI16(in + 4);
  r.CheckFlags = GetI16(in + 6);
  r.FlagsA = in[8];
  r.FlagsB = in[9];
  r.FlagsC = in[10];
  r.FlagsD = in[11];
  r.MaxFreqs = GetI16(in + 12);
  r.CostPer100K = GetI32(in + 14);
  return r;
}

}  // namespace vs::records
