// Per-message cost of posting a notice into a Hudson, Squish and Ezycom base
// that already holds 0 to many messages. The bases are filled by writing the
// records directly, so that filling a large base takes no time of its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/toss_bench.h"
#include "poster/ezycom_base.h"
#include "poster/ezycom_format.h"
#include "poster/hudson_base.h"
#include "poster/hudson_format.h"
#include "poster/squish_base.h"
#include "poster/squish_format.h"

namespace vs::poster {
namespace {

using platform::Byte;

// Makes a unique temporary directory, or an empty path if mkdtemp fails. operator/ joins a name
// onto it with '/'. The destructor removes everything without throwing.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vsbenchXXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Truncating means each fill replaces any earlier file completely.
void WriteBytes(const std::string& path, const std::vector<Byte>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const std::string kLine = "The file you requested has arrived and waits for you in the download area.";

// Sets every header field and writes four text lines. A nonzero SaveNew aborts the program, so a
// failed save can never be timed as a successful one.
void PostNotice(MessageBase& base) {
  base.StartNew();
  for (int i = 0; i < 4; ++i) base.AddLine(kLine);
  base.PutFrom("Vostrand");
  base.PutTo("John Smith");
  base.PutSubject("Your File Request Has Arrived");
  base.MarkPrivate(true);
  base.PutDate("03-05-95");
  base.PutTime("14:07:33");
  base.MarkLocal(true);
  base.MarkExport(true);
  base.PutOrig(NetAddress{2, 250, 101, 0});
  base.PutDest(NetAddress{2, 250, 101, 0});
  if (base.SaveNew() != 0) std::abort();
}

// A Hudson base of n one-block messages on board 1.
void FillHudson(const ScratchDir& dir, int n) {
  // Each message takes exactly one text block, and the text file holds zero-filled blocks.
  std::vector<Byte> hdr(n * kHudsonHeaderSize), idx(n * kHudsonIdxSize), toidx(n * kHudsonToIdxSize),
      txt(n * kHudsonBlockSize, 0), info(kHudsonInfoSize);
  HudsonHeader header;
  header.who_to = "John Smith";
  header.board = 1;
  header.num_blocks = 1;
  for (int i = 0; i < n; ++i) {
    header.msg_num = static_cast<std::uint16_t>(i + 1);
    // Message i starts at block i, so blocks run in order with no gaps: message 1 at block 0,
    // message 2 at block 1.
    header.start_block = static_cast<std::uint16_t>(i);
    EncodeHudsonHeader(header, hdr.data() + i * kHudsonHeaderSize);
    EncodeHudsonIdx(HudsonIdx{header.msg_num, 1}, idx.data() + i * kHudsonIdxSize);
    EncodeHudsonToIdx(header.who_to, toidx.data() + i * kHudsonToIdxSize);
  }
  HudsonInfo counters;
  // The highest number, the total, and the active count of the first counter all equal n. The
  // uint16 casts hold because no argument here exceeds 65535.
  counters.high_msg = counters.total_msgs = counters.total_active[0] = static_cast<std::uint16_t>(n);
  EncodeHudsonInfo(counters, info.data());
  WriteBytes(dir / "MSGHDR.BBS", hdr);
  WriteBytes(dir / "MSGIDX.BBS", idx);
  WriteBytes(dir / "MSGTOIDX.BBS", toidx);
  WriteBytes(dir / "MSGTXT.BBS", txt);
  WriteBytes(dir / "MSGINFO.BBS", info);
}

// A Squish base of n chained frames with a 300-byte text each.
void FillSquish(const ScratchDir& dir, int n) {
  const std::uint32_t text = 300;
  // Each frame is a frame header, then a message header, then 300 text bytes. The data file is the
  // base header followed by n frames laid end to end.
  const std::uint32_t frame_size = kSquishFrameHeaderSize + kSquishMsgHeaderSize + text;
  std::vector<Byte> sqd(kSquishBaseHeaderSize + static_cast<std::size_t>(n) * frame_size, 0);
  std::vector<Byte> sqi(static_cast<std::size_t>(n) * kSquishIndexSize);
  SquishMsgHeader message;
  message.to = "John Smith";
  for (int i = 0; i < n; ++i) {
    const std::uint32_t offset = kSquishBaseHeaderSize + i * frame_size;
    SquishFrameHeader frame;
    // Each frame links to its neighbours by file offset, and 0 marks the ends. For example, frame
    // 1 sits at header + frame_size and its previous link is the base header size, which is where
    // frame 0 starts.
    frame.previous = i == 0 ? 0 : offset - frame_size;
    frame.next = i + 1 == n ? 0 : offset + frame_size;
    frame.frame_length = frame.message_length = kSquishMsgHeaderSize + text;
    EncodeSquishFrameHeader(frame, sqd.data() + offset);
    EncodeSquishMsgHeader(message, sqd.data() + offset + kSquishFrameHeaderSize);
    // Each index entry carries the frame offset, message number i + 1, and the hash of the
    // recipient name.
    EncodeSquishIndex(SquishIndexEntry{offset, static_cast<std::uint32_t>(i + 1), SquishNameHash(message.to)},
                      sqi.data() + i * kSquishIndexSize);
  }
  SquishBaseHeader base;
  base.message_count = base.high_message = static_cast<std::uint32_t>(n);
  base.next_id = static_cast<std::uint32_t>(n + 1);
  // An empty base has zero first and last frames, and its end of file is just the base header.
  base.first_frame = n == 0 ? 0 : kSquishBaseHeaderSize;
  base.last_frame = n == 0 ? 0 : kSquishBaseHeaderSize + (n - 1) * frame_size;
  base.end_of_file = static_cast<std::uint32_t>(sqd.size());
  EncodeSquishBaseHeader(base, sqd.data());
  WriteBytes(dir / "BASE.SQD", sqd);
  WriteBytes(dir / "BASE.SQI", sqi);
}

// An Ezycom area 1 of n messages with a 300-byte text each.
void FillEzycom(const ScratchDir& dir, int n) {
  const std::uint32_t text = 300;
  std::filesystem::create_directory(dir / "AREA1");
  std::vector<Byte> headers(static_cast<std::size_t>(n) * kEzycomHeaderSize);
  EzycomHeader header;
  header.who_to = "John Smith";
  header.text_len = text;
  for (int i = 0; i < n; ++i) {
    // Message i's text starts at byte i * 300 of a text file holding n * 300 'x' bytes, so each
    // header points at its own slice.
    header.text_start = static_cast<std::int32_t>(i * text);
    EncodeEzycomHeader(header, headers.data() + i * kEzycomHeaderSize);
  }
  WriteBytes(dir / "AREA1/MsgH001.BBS", headers);
  WriteBytes(dir / "AREA1/MsgT001.BBS", std::vector<Byte>(static_cast<std::size_t>(n) * text, 'x'));
  WriteBytes(dir / "MsgFast.Bbs", std::vector<Byte>(static_cast<std::size_t>(n) * kEzycomFastSize, 0));
  WriteBytes(dir / "MsgExprt.Bbs", std::vector<Byte>(kEzycomExportSize, 0));
  std::vector<Byte> counts(kEzycomCountSize, 0);
  // The first 16-bit field of the count file holds n, and the rest stays zero.
  platform::PutU16(counts.data(), static_cast<std::uint16_t>(n));
  WriteBytes(dir / "MsgCount.Bbs", counts);
}

// Opens the base once and posts one notice per iteration: the cost of a
// save, which is what grows with the base.
template <class Base>
void PostInto(benchmark::State& state, void (*fill)(const ScratchDir&, int), const std::string& area) {
  ScratchDir dir;
  const int existing = static_cast<int>(state.range(0));
  fill(dir, existing);
  Base base;
  // An empty area names a BASE file inside the directory. Otherwise the area string is put
  // directly in front of the directory path, for example "001" followed by the temporary path.
  base.AttachPath(area.empty() ? dir / "BASE" : area + dir.path());
  // A base that fails to open skips the benchmark before any iteration, so no timing is reported
  // for it.
  if (base.OpenBase() != 0) {
    state.SkipWithError("cannot open the base");
    return;
  }
  for (auto _ : state) PostNotice(base);
  state.counters["messages_before"] = existing;
  // Items processed equals iterations, so the report shows posts per second.
  state.SetItemsProcessed(state.iterations());
}

void BM_HudsonPost(benchmark::State& state) { PostInto<HudsonBase>(state, FillHudson, "001"); }
void BM_SquishPost(benchmark::State& state) { PostInto<SquishBase>(state, FillSquish, ""); }
void BM_EzycomPost(benchmark::State& state) { PostInto<EzycomBase>(state, FillEzycom, "0001"); }

// Fixed iterations keep a Squish base below its 5200-message index.
BENCHMARK(BM_HudsonPost)->Arg(0)->Arg(5000)->Arg(20000)->Iterations(100)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SquishPost)->Arg(0)->Arg(1000)->Arg(5000)->Iterations(100)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EzycomPost)->Arg(0)->Arg(10000)->Arg(50000)->Iterations(100)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vs::poster

// The per-save figures first, then the whole program beside the tosser.
int main(int argc, char** argv) {
  // Unknown arguments end the program with 1. After the benchmarks, the exit code comes from the
  // comparison against the vsdimprt program under VS_BIN_DIR.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return vs::bench::PrintTossComparison(VS_BIN_DIR "/vsdimprt");
}
