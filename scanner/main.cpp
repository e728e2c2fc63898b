// vsdscan: moves arrived requested files into the file area and tells the
// callers who asked for them.
#include "frame/frame.h"
#include "scanner/scan.h"

int main() {
  vs::frame::BatchFrame frame(vs::frame::BatchProgram::kScanner);
  vs::frame::StartUpResult start = vs::frame::StartUp(frame);
  int exit_code = start.go_on ? vs::scanner::RunScanner(frame) : start.exit_code;
  frame.console.Restore();
  return exit_code;
}
