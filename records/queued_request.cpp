/*
 * Maps request states to their bracketed tags and converts FREQFILE.DAT records to and from the
 * 76-byte layout at fixed offsets.
 */
#include "records/queued_request.h"

namespace vs::records {

using namespace platform;

std::string_view StateTag(std::int16_t state) {
  switch (state) {
    case kStateNew: return "[NEW]";
    case kStateSent: return "[SEN]";
    case kStateReceived: return "[REC]";
    case kStateDeleted: return "[DEL]";
    default: return {};
  }
}

void QueuedRequest::Encode(Byte* out) const {
  PutText(out + 0, 13, FileName);
  PutText(out + 13, 20, SystemAddress);
  PutText(out + 33, 35, UserName);
  PutI16(out + 68, State);
  PutI16(out + 70, QueuedDay);
  // Cost fills bytes 72 to 75, ending at the record size 76.
  PutI32(out + 72, Cost);
}

QueuedRequest QueuedRequest::Decode(const Byte* in) {
  QueuedRequest r;
  r.FileName = GetText(in + 0, 13);
  r.SystemAddress = GetText(in + 13, 20);
  r.UserName = GetText(in + 33, 35);
  r.State = GetI16(in + 68);
  r.QueuedDay = GetI16(in + 70);
  r.Cost = GetI32(in + 72);
  return r;
}

}  // namespace vs::records
