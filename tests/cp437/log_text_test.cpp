// The log form: UTF-8 with LF by default, the DOS bytes on request.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cp437/log_text.h"

namespace vs::cp437 {
namespace {

TEST(LogText, Utf8WithLfByDefaultDosBytesOnRequest) {
  const std::string dos = "\r\n > 09:05:01  \xFE Moved A.ZIP to C:\\RECV\\\r\n";
  EXPECT_EQ(LogText(dos, LogForm::kUtf8), "\n > 09:05:01  \xE2\x96\xA0 Moved A.ZIP to C:\\RECV\\\n");
  EXPECT_EQ(LogText(dos, LogForm::kDos), dos);

  unsetenv("VOSTRAND_LOG_FORM");
  EXPECT_EQ(LogFormFromEnvironment(), LogForm::kUtf8);
  setenv("VOSTRAND_LOG_FORM", "DOS", 1);
  EXPECT_EQ(LogFormFromEnvironment(), LogForm::kDos);
  unsetenv("VOSTRAND_LOG_FORM");
}

}  // namespace
}  // namespace vs::cp437
