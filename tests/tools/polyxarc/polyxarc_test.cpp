// polyxarc as a process: what lands in its working directory, and what
// never does.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "tools/polyxarc/extract.h"

namespace fs = std::filesystem;

namespace {

// One archive entry for WriteArchive. A regular entry with a non-empty link is written as a hard
// link to it, and a symlink entry takes its target from link.
struct Member {
  Member(std::string p, std::string d, unsigned t = AE_IFREG, std::string l = {})
      : path(std::move(p)), data(std::move(d)), type(t), link(std::move(l)) {}
  std::string path;
  std::string data;
  unsigned type;
  std::string link;  // symlink target or hard-link source
};

// Writes an archive with libarchive's writer, in the format set_format picks.
void WriteArchive(const fs::path& file, const std::vector<Member>& members,
                  const std::function<void(archive*)>& set_format) {
  archive* a = archive_write_new();
  set_format(a);
  ASSERT_EQ(archive_write_open_filename(a, file.c_str()), ARCHIVE_OK) << archive_error_string(a);
  for (const auto& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.path.c_str());
    archive_entry_set_filetype(e, m.type);
    archive_entry_set_perm(e, 0644);
    // Only a plain regular entry gets a size. Symlinks, hard links and directories are written
    // with size 0 and no data.
    if (m.type == AE_IFLNK) archive_entry_set_symlink(e, m.link.c_str());
    if (m.type == AE_IFREG && !m.link.empty()) archive_entry_set_hardlink(e, m.link.c_str());
    archive_entry_set_size(e, m.type == AE_IFREG && m.link.empty() ? static_cast<la_int64_t>(m.data.size()) : 0);
    // A fixed modification time keeps the entry independent of the clock.
    archive_entry_set_mtime(e, 1700000000, 0);
    ASSERT_EQ(archive_write_header(a, e), ARCHIVE_OK) << archive_error_string(a);
    if (!m.data.empty() && m.link.empty()) archive_write_data(a, m.data.data(), m.data.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  // Lists only the names directly inside dir, dot files included. A set makes comparisons ignore
  // order.
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class PolyxarcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root is named after the process id and the test name, so tests and concurrent runs do
    // not share it. Leftovers under the same name are removed first.
    root_ = fs::temp_directory_path() / ("polyxarc-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    // The working directory sits one level below root_/work, so a member climbing with .. would
    // land in root_/work, where the hostile-member test looks. Archives go in root_/in, outside
    // the listing.
    work_ = root_ / "work" / "cwd";
    fs::create_directories(work_);
    fs::create_directories(root_ / "in");
  }
  void TearDown() override { fs::remove_all(root_); }

  int Run(const std::vector<std::string>& args) {
    // Arguments are passed as separate words without a shell, so '> NUL' reaches polyxarc as one
    // argument. work_ is its current directory and where members land.
    auto r = vs::platform::RunProgram(std::string(VS_BIN_DIR) + "/polyxarc", args, work_.string());
    EXPECT_TRUE(r.started);
    return r.exit_code;
  }

  fs::path root_, work_;
};

// Holds a description in a subdirectory, an SDI file, and two members the patterns must skip.
const std::vector<Member> kDescriptionArchive = {
    {"README.TXT", "read me\r\n"},
    {"docs/file_id.diz", "Sample program\r\nv1.0\r\n"},
    {"DESC.SDI", "SDI text\r\n"},
    {"PROG.EXE", "MZ"},
};

TEST_F(PolyxarcTest, ExtractsOnlyMatchingMembersOfEveryKind) {
  struct Kind {
    const char* name;
    std::function<void(archive*)> set;
  };
  const std::vector<Kind> kinds = {
      {"zip", [](archive* a) { archive_write_set_format_zip(a); }},
      {"7z", [](archive* a) { archive_write_set_format_7zip(a); }},
      {"tgz",
       [](archive* a) {
         archive_write_set_format_pax_restricted(a);
         archive_write_add_filter_gzip(a);
       }},
      {"cpio.bz2",
       [](archive* a) {
         archive_write_set_format_cpio(a);
         archive_write_add_filter_bzip2(a);
       }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    fs::path file = root_ / "in" / (std::string("ARC.") + kind.name);
    WriteArchive(file, kDescriptionArchive, kind.set);
    // Patterns match case-insensitively, and members land under their last path component, so
    // docs/file_id.diz arrives as file_id.diz.
    EXPECT_EQ(Run({file.string(), "*.DIZ", "*.SDI", "> NUL"}), 0);
    EXPECT_EQ(Listing(work_), (std::set<std::string>{"file_id.diz", "DESC.SDI"}));
    EXPECT_EQ(ReadAll(work_ / "file_id.diz"), "Sample program\r\nv1.0\r\n");
    // The working directory is emptied so each format is judged on its own output.
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
}

// Temporaries of a killed extraction: the next extraction of the same name
// removes the abandoned ones and keeps a young one and one still held.
TEST_F(PolyxarcTest, NextExtractionRemovesAbandonedTemporaries) {
  // Creates a file and sets both its access and modification times age_seconds back.
  const auto leave = [&](const std::string& name, int age_seconds) {
    std::ofstream(work_ / name) << "part";
    const timespec times[2] = {{time(nullptr) - age_seconds, 0}, {time(nullptr) - age_seconds, 0}};
    utimensat(AT_FDCWD, (work_ / name).c_str(), times, 0);
  };
  // Only the temporaries of DESC.SDI, the member this run extracts, are touched, which is why the
  // OTHER.TXT one stays.
  leave(".vsnew-DESC.SDI-abc123", 3600);
  leave(".polyxarc-Xy12Zw", 3600);  // the earlier form
  leave(".vsnew-DESC.SDI-young1", 0);
  leave(".vsnew-DESC.SDI-held12", 3600);
  leave(".vsnew-OTHER.TXT-abc123", 3600);
  // An exclusive flock held through the run marks this temporary as in use, so polyxarc must keep
  // it although it is an hour old.
  int holder = open((work_ / ".vsnew-DESC.SDI-held12").c_str(), O_RDONLY);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);

  fs::path file = root_ / "in" / "ARC.ZIP";
  WriteArchive(file, kDescriptionArchive, [](archive* a) { archive_write_set_format_zip(a); });
  EXPECT_EQ(Run({file.string(), "*.SDI", "> NUL"}), 0);
  close(holder);
  EXPECT_EQ(Listing(work_), (std::set<std::string>{"DESC.SDI", ".vsnew-DESC.SDI-young1", ".vsnew-DESC.SDI-held12",
                                                   ".vsnew-OTHER.TXT-abc123"}));
  EXPECT_EQ(ReadAll(work_ / "DESC.SDI"), "SDI text\r\n");
}

TEST_F(PolyxarcTest, ListingModeTakesTheLargestTextOrTheNamedMember) {
  const std::string listing =
      "ALLFILES.ZIP  1234  The master list\r\n"
      "TOOLS.ZIP     5678  Archive tools\r\n";
  // README.TXT is the smaller text, *.TXT the largest but a wildcard name, and LOGO.BIN binary, so
  // the default choice is Files.Lst.
  const std::vector<Member> members = {
      {"README.TXT", "read me\r\n"},
      {"lists/Files.Lst", listing},
      {"*.TXT", listing + listing},  // a wildcard name is never chosen
      {"LOGO.BIN", std::string("\x89PNG", 4) + std::string(500, '\0')},
  };
  const fs::path file = root_ / "in" / "LIST.TGZ";
  WriteArchive(file, members, [](archive* a) {
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
  });
  const fs::path out = root_ / "out";
  fs::create_directories(out);
  // In -L mode the arguments are the archive, the output directory and an optional member name;
  // the chosen member is written under its last component.
  EXPECT_EQ(Run({"-L", file.string(), out.string()}), 0);
  EXPECT_EQ(Listing(out), std::set<std::string>{"Files.Lst"});
  EXPECT_EQ(ReadAll(out / "Files.Lst"), listing);
  fs::remove_all(out);
  fs::create_directories(out);
  // The named member is matched case-insensitively.
  EXPECT_EQ(Run({"-L", file.string(), out.string(), "readme.txt"}), 0);
  EXPECT_EQ(Listing(out), std::set<std::string>{"README.TXT"});

  // Nothing fits: no text member, or the named one is missing.
  fs::remove_all(out);
  fs::create_directories(out);
  EXPECT_EQ(Run({"-L", file.string(), out.string(), "NOSUCH.TXT"}), 2);
  const fs::path binary = root_ / "in" / "BIN.ZIP";
  WriteArchive(binary, {{"LOGO.BIN", std::string(100, '\0')}}, [](archive* a) { archive_write_set_format_zip(a); });
  // An archive holding only a binary member also exits 2 and writes nothing; leaving out the
  // output directory exits 1.
  EXPECT_EQ(Run({"-L", binary.string(), out.string()}), 2);
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_EQ(Run({"-L", binary.string()}), 1);
}

TEST_F(PolyxarcTest, ReadsArchivesMadeByOutsideTools) {
  std::ofstream(root_ / "in" / "FILE_ID.DIZ") << "from zip\r\n";
  std::ofstream(root_ / "in" / "OTHER.TXT") << "x";
  struct Tool {
    const char* archive;
    std::string command;
  };
  std::string in = root_.string() + "/in";
  const std::vector<Tool> tools = {
      {"T.ZIP", "cd " + in + " && zip -q T.ZIP FILE_ID.DIZ OTHER.TXT"},
      {"T.7Z", "cd " + in + " && 7z a -bd T.7Z FILE_ID.DIZ OTHER.TXT"},
  };
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.archive);
    // The archiver's exit status decides the case: a missing zip or 7z skips that tool instead of
    // failing.
    if (std::system((tool.command + " >/dev/null 2>&1").c_str()) != 0) {
      std::printf("%s: archiver not installed, not tried\n", tool.archive);
      continue;
    }
    // The lower-case pattern still matches, and the file keeps the archive's spelling.
    EXPECT_EQ(Run({in + "/" + tool.archive, "file_id.diz"}), 0);
    EXPECT_EQ(Listing(work_), (std::set<std::string>{"FILE_ID.DIZ"}));
    fs::remove(work_ / "FILE_ID.DIZ");
  }
}

TEST_F(PolyxarcTest, HostileMembersStayInsideTheDirectory) {
  // This file sits in the parent of the working directory, where ../SECRET.DIZ would land if the
  // path were followed.
  fs::path outside = root_ / "work" / "SECRET.DIZ";
  std::ofstream(outside) << "keep";
  // A link already lying in the directory is replaced, not written through.
  fs::create_symlink(outside, work_ / "LINKED.DIZ");
  fs::path file = root_ / "in" / "EVIL.TAR";
  // Each member tries a different way out: an absolute path, a .. climb, a backslash climb, a
  // symlink and a hard link to the outside file, a directory, a name matching the planted link,
  // and a bare ..
  WriteArchive(file,
               {
                   {"/tmp/ABS.DIZ", "absolute"},
                   {"../SECRET.DIZ", "climbed"},
                   {"..\\..\\BACK.DIZ", "backslashes"},
                   {"LINK.DIZ", "", AE_IFLNK, "../SECRET.DIZ"},
                   {"HARD.DIZ", "", AE_IFREG, "../SECRET.DIZ"},
                   {"DIR.DIZ", "", AE_IFDIR},
                   {"LINKED.DIZ", "plain"},
                   {"..", "dots"},
               },
               [](archive* a) { archive_write_set_format_pax_restricted(a); });
  // *.* and * together match every member name.
  EXPECT_EQ(Run({file.string(), "*.*", "*"}), 0);
  EXPECT_EQ(ReadAll(outside), "keep");
  EXPECT_EQ(Listing(root_ / "work"), (std::set<std::string>{"SECRET.DIZ", "cwd"}));
  // Path members are cut to their last component and written inside. The symlink, hard link,
  // directory and .. members produce nothing.
  EXPECT_EQ(Listing(work_), (std::set<std::string>{"ABS.DIZ", "SECRET.DIZ", "BACK.DIZ", "LINKED.DIZ"}));
  EXPECT_EQ(ReadAll(work_ / "SECRET.DIZ"), "climbed");
  EXPECT_FALSE(fs::is_symlink(work_ / "LINKED.DIZ"));
  EXPECT_EQ(ReadAll(work_ / "LINKED.DIZ"), "plain");
  // Only a file with this run's content counts, so an unrelated /tmp/ABS.DIZ does not fail the
  // test.
  EXPECT_FALSE(fs::exists("/tmp/ABS.DIZ") && ReadAll("/tmp/ABS.DIZ") == "absolute");
}

TEST_F(PolyxarcTest, DamagedArchiveLeavesNoPartialFile) {
  std::string big(300000, '\0');
  unsigned seed = 7;
  // Bytes from a fixed seed hardly compress, so the archive stays large and cutting it in half
  // ends inside the member data.
  for (auto& c : big) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  fs::path good = root_ / "in" / "GOOD.TGZ";
  WriteArchive(good, {{"FILE_ID.DIZ", big}}, [](archive* a) {
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
  });
  std::string bytes = ReadAll(good);
  fs::path cut = root_ / "in" / "CUT.TGZ";
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  fs::path junk = root_ / "in" / "JUNK.ZIP";
  std::ofstream(junk) << "this is not an archive at all";

  EXPECT_EQ(Run({cut.string(), "*.DIZ"}), vs::polyxarc::kExtractBadArchive);
  EXPECT_EQ(Run({junk.string(), "*.DIZ"}), vs::polyxarc::kExtractBadArchive);
  // A truncated stream, a text file and a missing file all report a bad archive, and none of them
  // leaves anything in the working directory.
  EXPECT_EQ(Run({(root_ / "in" / "MISSING.ZIP").string(), "*.DIZ"}), vs::polyxarc::kExtractBadArchive);
  EXPECT_TRUE(Listing(work_).empty());
  // An archive with no pattern is a usage error.
  EXPECT_EQ(Run({cut.string()}), vs::polyxarc::kExtractUsage);
}

// The scanner runs polyxarc inside its own console (a terminal or a cron
// log): its "> NUL" word must keep every line of polyxarc out of it.
// A limit reached stops the writing and leaves nothing of the run behind,
// not even the members extracted before it.
TEST_F(PolyxarcTest, SizeLimitsEndTheRunWithNothingExtracted) {
  const std::string small(1000, 'd');
  const std::string zeros(8 * 1024 * 1024, '\0');
  fs::path plain = root_ / "in" / "PLAIN.ZIP";
  // A.DIZ and B.DIZ are 1000 bytes each and FILE_ID.DIZ is 70000, so ?.DIZ selects only the two
  // small ones.
  WriteArchive(plain, {{"A.DIZ", small}, {"B.DIZ", small}, {"FILE_ID.DIZ", std::string(70000, 'x')}},
               [](archive* a) { archive_write_set_format_zip(a); });
  fs::path bomb = root_ / "in" / "BOMB.TGZ";
  WriteArchive(bomb, {{"FILE_ID.DIZ", zeros}}, [](archive* a) {
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    archive_write_add_filter_gzip(a);  // compressed twice: far beyond any real archive's ratio
  });
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
  };
  // FILE_ID.DIZ exceeds the member limit of 65536, and A plus B, 2000 bytes, exceed the total of
  // 1500. Limits equal to the sizes are accepted. The bomb run gives no limit option, so a limit
  // applies by default.
  const Case cases[] = {
      {"member limit", {plain.string(), "*.DIZ", "--max-member=65536"}, vs::polyxarc::kExtractTooLarge},
      {"total limit", {plain.string(), "?.DIZ", "--max-total=1500"}, vs::polyxarc::kExtractTooLarge},
      {"within the limits",
       {plain.string(), "?.DIZ", "--max-member=1000", "--max-total=2000"},
       vs::polyxarc::kExtractOk},
      {"compression bomb", {bomb.string(), "*.DIZ"}, vs::polyxarc::kExtractTooLarge},
      {"limit without a number", {plain.string(), "*.DIZ", "--max-member=lots"}, vs::polyxarc::kExtractUsage},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), c.exit_code) << c.name;
    const std::set<std::string> left = Listing(work_);
    if (c.exit_code == vs::polyxarc::kExtractOk) {
      EXPECT_EQ(left, (std::set<std::string>{"A.DIZ", "B.DIZ"})) << c.name;
    } else {
      EXPECT_TRUE(left.empty()) << c.name;
    }
    // Whatever a case leaves is removed before the next case.
    for (const auto& name : left) fs::remove(work_ / name);
  }
}

TEST_F(PolyxarcTest, NulRedirectionWordSilencesAllOutput) {
  fs::path file = root_ / "in" / "ARC.ZIP";
  WriteArchive(file, kDescriptionArchive, [](archive* a) { archive_write_set_format_zip(a); });
  fs::path junk = root_ / "in" / "JUNK.ZIP";
  std::ofstream(junk) << "not an archive";
  auto output_of = [&](const fs::path& archive_file) {
    // Runs through a shell with 2>&1, so stdout and stderr are both captured. The single quotes
    // keep the patterns unexpanded and '> NUL' as one word.
    std::string command = "cd '" + work_.string() + "' && '" + std::string(VS_BIN_DIR) + "/polyxarc' '" +
                          archive_file.string() + "' '*.DIZ' '*.SDI' '> NUL' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
    return text;
  };
  EXPECT_EQ(output_of(file), "");
  EXPECT_EQ(Listing(work_), (std::set<std::string>{"file_id.diz", "DESC.SDI"}));
  // A bad archive produces no output either.
  EXPECT_EQ(output_of(junk), "");
  // '> NUL' is not taken as a pattern, so an archive with only that word is a usage error.
  EXPECT_EQ(Run({file.string(), "> NUL"}), vs::polyxarc::kExtractUsage);
}

TEST(MemberFileName, KeepsOnlyTheLastComponent) {
  using vs::polyxarc::MemberFileName;
  EXPECT_EQ(MemberFileName("a/b/FILE_ID.DIZ"), "FILE_ID.DIZ");
  EXPECT_EQ(MemberFileName("C:\\X\\DESC.SDI"), "DESC.SDI");
  EXPECT_EQ(MemberFileName("/abs"), "abs");
  EXPECT_EQ(MemberFileName("dir/"), "");
  EXPECT_EQ(MemberFileName(".."), "");
  EXPECT_EQ(MemberFileName("x/."), "");
}

}  // namespace
