// vsdmaint: list conversion, queue packing and master-list requests.
#include <string>
#include <vector>

#include "maint/maint_program.h"
#include "frame/frame.h"

int main(int argc, char** argv) {
  vs::frame::BatchFrame frame(vs::frame::BatchProgram::kMaintenance);
  if (frame.console.terminal()) vs::maint::RestoreTerminalOnSignals();
  return vs::maint::RunMaint(frame, std::vector<std::string>(argv + 1, argv + argc));
}
