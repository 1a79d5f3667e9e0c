// The error exit: every code of the table with its message, the name line, and the status.
// (Which conditions raise which code is tested with the command line and the runs; codes 4 and
// 8 have a message but nothing raises them.)
#include "run/error_exit.h"

#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"

namespace {

TEST(ErrorExit, EveryCodeShowsItsMessageAndEndsWithIt) {
  const char* const messages[kErrorCodeCount] = {
      "No filename given on the command line",
      "Invalid file extension specified",
      "Can't open input file",
      "ACAD= environment variable not found",
      "Error allocating memory for list node",
      "Error allocating memory for string duplication",
      "Specified filespec is a directory",
      "Unknown command line argument",
      "Error opening specified template file",
      "No attributes specified in template file",
      "Extract file format must be SDF or CDF",
      "Unable to open specified output file",
      "Template extract file must have an extension of \".TXT\"",
  };
  for (int code = 1; code <= kErrorCodeCount; ++code) {
    SCOPED_TRACE(code);
    const char* name = code == 7 ? "WORK\\A.DWG" : nullptr;
    ProgramResult result = RunInChildProcess("", [&] { ErrorExit(code, name); });
    EXPECT_EQ(result.status, code);
    EXPECT_EQ(result.standardOutput, "ERROR(" + std::to_string(code) + "):  ");
    const std::string nameLine = name ? std::string(11, ' ') + name : "";
    EXPECT_EQ(result.standardError, std::string(messages[code - 1]) + "!\n\n" + nameLine +
                                        "\nPress any key to continue....");
  }
  EXPECT_STREQ(ErrorMessage(0), "");
  EXPECT_STREQ(ErrorMessage(kErrorCodeCount + 1), "");
}

}  // namespace
