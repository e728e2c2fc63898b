#pragma once
// A scripted caller: runs vostrand as a stdio door (pipes for its line),
// sends keys and waits for screen text.
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vs::testing {

class DoorProcess {
 public:
  // Where failures (text not seen, a door that does not end) are reported;
  // tests make them test failures, the default prints them on stderr.
  static void SetFailureHandler(std::function<void(const std::string&)> handler);

  // Starts program (VS_BIN_DIR/vostrand when empty) in cwd with args; env entries ("NAME=value")
  // are added to (or replace those of) the test's environment.
  DoorProcess(const std::string& cwd, const std::vector<std::string>& args, const std::vector<std::string>& env,
              const std::string& program = {});
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  void Send(std::string_view keys);
  // Waits until text appears after what earlier Expects consumed; consumes
  // up to its end. False (and a test failure naming the text) on timeout or
  // when the door ends first.
  bool Expect(std::string_view text, int timeout_ms = 15000);
  // Waits for the end of the process: its exit code, or -1 (killed after
  // the timeout, a test failure).
  int Wait(int timeout_ms = 15000);
  void CloseInput();
  // SIGKILL to the door's whole process group, as a crashing BBS node or
  // the out-of-memory killer ends it.
  void KillGroup();

  const std::string& output() const { return output_; }
  // Output after the last Expect.
  std::string rest() const { return output_.substr(cursor_); }
  std::size_t cursor() const { return cursor_; }

 private:
  // Reads what is there within timeout_ms; false when the output has ended.
  bool Pump(int timeout_ms);

  pid_t pid_ = -1;
  int input_fd_ = -1;
  int output_fd_ = -1;
  bool output_ended_ = false;
  int exit_code_ = -2;
  std::string output_;
  std::size_t cursor_ = 0;
};

}  // namespace vs::testing
