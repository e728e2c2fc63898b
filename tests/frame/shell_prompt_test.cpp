// The batch programs in a real terminal: the shell's prompt, here the line
// the shell prints after them, comes below their output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/temp_dir.h"
#include "tests/platform/tmux_session.h"

namespace vs::testing {
namespace {

TEST(BatchTerminal, ShellGoesOnBelowTheOutput) {
  struct Case {
    const char* program;
    const char* last_output;
    const char* exit_line;
  } cases[] = {
      // Output ending in line ends, and output ending inside a line.
      {"vsdscan", "Error Opening Configuration file, program terminated", "EXIT=4"},
      {"vsdmaint", "Treat line start with letter c as desc.", "EXIT=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    Tmux tmux(dir.path(), std::string(VS_BIN_DIR) + "/" + c.program);
    ASSERT_TRUE(tmux.WaitFor("EXIT=")) << tmux.Screen();
    const std::vector<std::string> lines = tmux.Lines();
    std::size_t output = lines.size(), exit = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find(c.last_output) != std::string::npos) output = i;
      if (lines[i].find("EXIT=") != std::string::npos) exit = i;
    }
    ASSERT_LT(output, lines.size()) << tmux.Screen();
    EXPECT_GT(exit, output) << tmux.Screen();
    EXPECT_EQ(lines[exit], c.exit_line) << tmux.Screen();
  }
}

}  // namespace
}  // namespace vs::testing
