/*
 * Encodes and decodes the 50-byte caller account at the offsets listed in the header; the fields
 * cover 36 + 2 + 2 + 2 + 4 + 4 = 50 bytes, so Encode writes every byte without zeroing first.
 */
#include "records/user_account.h"

namespace vs::records {

using namespace platform;

void UserAccount::Encode(Byte* out) const {
  PutText(out + 0, 36, UserName);
  PutI16(out + 36, FreqsToday);
  PutI16(out + 38, FreqDay);
  PutI16(out + 40, Deleted);
  PutI32(out + 42, Credits);
  PutI32(out + 46, CommittedCredits);
}

UserAccount UserAccount::Decode(const Byte* in) {
  UserAccount r;
  r.UserName = GetText(in + 0, 36);
  r.FreqsToday = GetI16(in + 36);
  r.FreqDay = GetI16(in + 38);
  r.Deleted = GetI16(in + 40);
  r.Credits = GetI32(in + 42);
  r.CommittedCredits = GetI32(in + 46);
  return r;
}

}  // namespace vs::records
