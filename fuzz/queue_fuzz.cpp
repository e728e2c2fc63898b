// FREQFILE.DAT: the door's read, and the batch programs' read-and-replace,
// which must carry over every record it was not asked about and keep a
// torn tail out of the new file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/record_checks.h"
#include "records/request_queue.h"

using namespace vs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // At most 7 open requests are kept; for example, a first byte of 0x0B keeps up to 3.
  const std::size_t table_size = data[0] % 8;
  const std::string_view bytes = fuzz::AsText(data + 1, size - 1);
  const std::string path = fuzz::ScratchPath("FREQFILE.DAT");
  fuzz::WriteFile(path, bytes);

  const records::QueueRead read = records::ReadQueue(path);
  // Reading must succeed and yield one record per whole kSize bytes, leaving out a torn tail.
  if (read.error != 0 || read.records.size() != bytes.size() / records::QueuedRequest::kSize) std::abort();
  for (std::size_t i = 0; i < read.records.size(); ++i) {
    const records::QueuedRequest request =
        fuzz::CheckRecordRoundTrip<records::QueuedRequest>(bytes.substr(i * records::QueuedRequest::kSize));
    if (!(request == read.records[i])) std::abort();
    records::StateTag(request.State);
  }

  records::QueueRewrite rewrite;
  if (rewrite.Begin(path, 0) != 0) std::abort();
  std::vector<records::QueuedRequest> kept;
  records::QueuedRequest request;
  // The loop stops once the table is full, so the rewrite never reads the records after that
  // point.
  while (kept.size() < table_size && rewrite.ReadNext(request)) {
    if (request.IsOpen()) kept.push_back(request);
  }
  const std::size_t record = records::QueuedRequest::kSize;
  const std::size_t read_bytes = static_cast<std::size_t>(rewrite.records_read()) * record;
  // rest is the whole records the rewrite did not read, without the torn tail; for example, with 3
  // whole records and 2 read, rest is the third record alone.
  const std::string_view rest = bytes.substr(read_bytes, read.records.size() * record - read_bytes);
  if (!rewrite.Replace(kept)) std::abort();
  const std::string after = fuzz::ReadFile(path);
  // The new file must hold the kept records followed by the unread ones byte for byte, and nothing
  // of the torn tail.
  if (after.size() != kept.size() * record + rest.size()) std::abort();
  if (std::string_view(after).substr(kept.size() * record) != rest) std::abort();
  return 0;
}
