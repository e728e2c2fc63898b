/*
 * Converts a SYSTEM.DAT record between its 94-byte layout and FreqSystem fields with the platform
 * Put and Get helpers. Encode and Decode use the same offsets and widths.
 */
#include "records/freq_system.h"

namespace vs::records {

using namespace platform;

void FreqSystem::Encode(Byte* out) const {
  PutText(out + 0, 9, ListName);
  PutI16(out + 9, LastListMonth);
  PutI16(out + 11, LastListDay);
  PutText(out + 13, 20, SystemAddress);
  PutText(out + 33, 42, SystemName);
  PutText(out + 75, 13, AllFilesName);
  PutU16(out + 88, SystemFlags);
  // MinSecurity fills bytes 90 to 93, ending exactly at kSize 94.
  PutI32(out + 90, MinSecurity);
}

FreqSystem FreqSystem::Decode(const Byte* in) {
  FreqSystem r;
  r.ListName = GetText(in + 0, 9);
  r.LastListMonth = GetI16(in + 9);
  r.LastListDay = GetI16(in + 11);
  r.SystemAddress = GetText(in + 13, 20);
  r.SystemName = GetText(in + 33, 42);
  r.AllFilesName = GetText(in + 75, 13);
  r.SystemFlags = GetU16(in + 88);
  r.MinSecurity = GetI32(in + 90);
  return r;
}

}  // namespace vs::records
