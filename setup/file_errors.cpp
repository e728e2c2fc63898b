/*
 * Turns DOS error codes on record files into readable reasons. It shows them in a message box with
 * the file's DOS name and, where different, its host path.
 */
#include "setup/file_errors.h"

#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "setup/toolkit/dialogs.h"

namespace vs::setup {

std::string DescribeError(std::string_view dos_path, int dos_error) {
  const platform::HostPath host = platform::ToHostPath(dos_path);
  // An unmapped drive wins over the code: the drive map's own reason is returned whatever
  // dos_error says.
  if (!host.ok) return host.error;
  switch (dos_error) {
    case platform::kDosFileNotFound: return "file not found";
    case platform::kDosPathNotFound: return "directory not found";
    case platform::kDosAccessDenied: return "access denied (in use or no permission)";
    case platform::kDosSharingViolation: return "in use by another program";
    case platform::kDosInvalidDrive: return "drive not mapped (VOSTRAND_DRIVES)";
    case platform::kDosWriteFault: return "write error";
    case platform::kDosReadFault: return "read error";
    case platform::kDosDiskFull: return "disk full";
    case platform::kDosTooManyOpenFiles: return "too many open files";
    // Codes without a wording are shown as "DOS error " followed by the number.
    default: return "DOS error " + std::to_string(dos_error);
  }
}

void ReportFileError(toolkit::Ui& ui, std::string_view what, std::string_view dos_path, std::string_view reason) {
  std::vector<std::string> lines = {std::string(what) + " " + std::string(dos_path)};
  // The sysop looks for the file on the host.
  const platform::HostPath host = platform::ToHostPath(dos_path);
  // The host line is left out when there is no host form or when it reads the same as the DOS
  // text.
  if (host.ok && host.path != dos_path) lines.push_back("(" + host.path + ")");
  lines.push_back(std::string(reason));
  toolkit::ShowMessage(ui, "Error", lines);
}

}  // namespace vs::setup
