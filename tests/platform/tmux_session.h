#pragma once
// A program run in a real terminal emulator: a detached tmux session of a
// given size, terminal type and locale, on its own server. The shell in it
// prints BEFORE-START, runs the command, then EXIT=<code>, and waits.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace vs::testing {

inline std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

class Tmux {
 public:
  Tmux(const std::string& dir, const std::string& program_command, int cols = 80, int rows = 24,
       const std::string& term = "xterm-256color", const std::string& locale = "C.UTF-8")
      : socket_("vs_test_" + std::to_string(::getpid()) + "_" + std::to_string(++instances_)) {
    const std::string inner = "cd " + dir + " && unset Vostr COMSPEC IM FD RA; echo BEFORE-START; " + program_command +
                              "; echo EXIT=\\$?; sleep 60";
    Shell(Base() + " new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
          " -s t \"env TERM=" + term + " LANG=" + locale + " LC_ALL=" + locale + " sh -c '" + inner + "'\"");
  }
  ~Tmux() { Shell(Base() + " kill-server 2>/dev/null"); }

  std::string Screen() { return Shell(Base() + " capture-pane -p -t t"); }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    const std::string screen = Screen();
    std::size_t from = 0;
    for (std::size_t end; (end = screen.find('\n', from)) != std::string::npos; from = end + 1)
      lines.push_back(screen.substr(from, end - from));
    return lines;
  }
  // One row (1-based) with its colours as SGR sequences and the line
  // drawing character set as SO/SI.
  std::string RowWithColours(int row) {
    return Shell(Base() + " capture-pane -p -e -t t -S " + std::to_string(row - 1) + " -E " + std::to_string(row - 1));
  }
  void Keys(const std::string& keys) {
    Shell(Base() + " send-keys -t t " + keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  void Text(const std::string& text) { Keys("-l '" + text + "'"); }
  void Resize(int cols, int rows) {
    Shell(Base() + " resize-window -t t -x " + std::to_string(cols) + " -y " + std::to_string(rows));
  }
  bool WaitFor(const std::string& text, int ms = 8000) {
    for (int waited = 0; waited < ms; waited += 100) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  std::string Base() const { return "tmux -L " + socket_; }
  static inline int instances_ = 0;
  std::string socket_;
};

}  // namespace vs::testing
