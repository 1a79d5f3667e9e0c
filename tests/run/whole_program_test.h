#pragma once
// What every whole-program test of the run compares with: the title, the usage screen and the
// error screen, and a scratch directory to run the binary in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/version.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

inline const std::string kTitle = "TAGSIFT " TAGSIFT_VERSION "\n\n";

inline const std::string kUsage =
    "Usage:  TAGSIFT filename extract [SDF|CDF] outfile\n"
    "where filespec = Drawing to process.  An extension of \".DWG\" is assumed if\n"
    "                 not specified.  Valid extensions are \".DWG\" or \".BAK\",\n"
    "                 all others will be rejected.\n"
    " \n"
    "     extract   = AutoCAD template extract file name.\n"
    " \n"
    "     [SDF|CDF] = Output format for the extract file is either SDF or CDF\n"
    " \n"
    "     outfile   = Output file name.  \".TXT\" is automatically assigned.\n"
    " \n";

/// What ErrorExit writes to the error stream for `message`, with the name line when `name`
/// is not empty.
inline std::string ErrorScreen(const std::string& message, const std::string& name = "") {
  std::string screen = message + "!\n\n";
  if (!name.empty()) screen += std::string(11, ' ') + name;
  return screen + "\nPress any key to continue....";
}

/// `path` (with "/") as the tagsift under test writes it in BL:PATH: with its host's separator.
inline std::string HostSeparated(std::string path) {
  if (TagsiftIsWindowsBuild()) {
    for (char& c : path) c = c == '/' ? '\\' : c;
  }
  return path;
}

/// A scratch directory holding a template with one attribute column (TAGS.TXT) and one with
/// block fields only (BLOCKS.TXT).
class WholeProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch.path.empty());
    ASSERT_TRUE(WriteFileContent(File("TAGS.TXT"), "BL:NAME C008000\r\nTAG C010000\r\n"));
    ASSERT_TRUE(WriteFileContent(File("BLOCKS.TXT"), "BL:NAME C008000\r\nBL:X N008002\r\n"));
  }

  /// The host path of `name` in the scratch directory.
  std::string File(const std::string& name) const { return JoinPath(scratch.path, name); }

  ProgramResult Run(const std::vector<std::string>& arguments) {
    ProgramResult result = RunTagsiftBinary(arguments, scratch.path);
    EXPECT_FALSE(result.timedOut);
    return result;
  }

  ScratchDirectory scratch;
};
