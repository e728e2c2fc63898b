// Per-message cost of posting a notice into a JAM base that already holds
// 0, 10,000 or 100,000 messages, through the poster's whole road for one
// text file: read the notice, open the base, build and save, close, delete.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "poster/jam_base.h"
#include "poster/poster_run.h"

namespace vs::poster {
namespace {

// Makes a unique temporary directory with mkdtemp. If that fails, path_ is empty. The destructor
// removes the directory through the error_code overload, so cleanup never throws.
class BenchDir {
 public:
  BenchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vsjambenchXXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~BenchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The notice has CRLF-ended lines, and its last line starts with a control byte.
const char kNotice[] =
    "Your file ABC.ZIP (123456 bytes) requested from 2:250/101 has arrived.\r\n"
    "It waits for you in the download area.\r\n\x01MSGID: 2:250/100 1a2b3c4d\r\n";

void BM_PostIntoJam(benchmark::State& state) {
  BenchDir dir;
  const std::string base_path = dir.path() + "/NOTICE";
  {
    JamBase base;
    base.AttachPath(base_path);
    base.CreateBase(0, 0);
    base.OpenBase();
    // state.range(0) sets how many filler messages exist before timing: 0, 10,000 or 100,000.
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      base.StartNew();
      base.AddLine("Filler message of the benchmark.");
      base.PutFrom("Vostrand");
      base.PutTo("Caller " + std::to_string(i));
      base.PutSubject("Your File Request Has Arrived");
      base.SaveNew();
    }
  }
  PostSettings settings;
  settings.area_spec = "J" + base_path;
  settings.to_name = "John_Smith";
  const std::string text_path = dir.path() + "/VOSTRAND.TMP";
  std::ostringstream console;
  for (auto _ : state) {
    // Each post consumes the text file, so it is written again, and the console cleared, while
    // timing is paused.
    state.PauseTiming();
    std::ofstream(text_path, std::ios::binary) << kNotice;
    console.str({});
    state.ResumeTiming();
    PostTextFile(settings, text_path, console);
  }
  // Only the last iteration's console output is checked. Anything other than a lone newline marks
  // the run as failed.
  if (console.str() != "\n") state.SkipWithError("the notice was not posted");
  state.counters["base_messages"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PostIntoJam)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vs::poster
