// The drawing argument turned into completed specifications and validated.
#include "select/spec_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/drive.h"
#include "run/error_exit.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

struct SpecCase {
  const char* given;
  const char* kept;  // the specifications kept, one per line; for a rejected one, its name shown
  int code;
};

/// Parses `argument` in `dir` in a child process, which prints the kept specifications; with
/// `driveFolder` as C:\ when it is given.
ProgramResult Parse(const std::string& dir, const std::string& argument,
                    const std::string& driveFolder = "") {
  return RunInChildProcess(dir, [&] {
    SetDriveCFolder(driveFolder);
    std::vector<char> text(argument.begin(), argument.end());
    text.push_back('\0');
    DrawingSpecList specs;
    CoreStatus rejection;
    if (int code = ParseDrawingSpecs(text.data(), &specs, &rejection)) {
      ErrorExit(code, rejection.name.empty() ? nullptr : rejection.name.c_str());
    }
    for (const std::string& spec : specs.specs) printf("%s\n", spec.c_str());
  });
}

/// Parses `c.given` in `dir` and compares the kept specifications, or the error screen.
void ExpectParsed(const std::string& dir, const SpecCase& c, const std::string& driveFolder = "") {
  SCOPED_TRACE(c.given);
  ProgramResult result = Parse(dir, c.given, driveFolder);
  EXPECT_EQ(result.status, c.code);
  if (c.code == 0) {
    EXPECT_EQ(result.standardOutput, *c.kept ? std::string(c.kept) + "\n" : "");
    EXPECT_EQ(result.standardError, "");
  } else {
    EXPECT_EQ(result.standardOutput, "ERROR(" + std::to_string(c.code) + "):  ");
    EXPECT_EQ(result.standardError, std::string(ErrorMessage(c.code)) + "!\n\n" +
                                        std::string(11, ' ') + c.kept +
                                        "\nPress any key to continue....");
  }
}

TEST(ParseDrawingSpecs, CompletesAndValidatesEachSpecification) {
  ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string dir = scratch.path;
  ASSERT_TRUE(WriteFileContent(JoinPath(dir, "PLAN.DWG"), ""));
  ASSERT_TRUE(MakeDirectory(JoinPath(dir, "WORK")));
  ASSERT_TRUE(MakePosixSymbolicLink("LOOP", JoinPath(dir, "LOOP")));
  const std::string tooLong = std::string(76, 'P') + ".DWG";
  const std::string deepDirectory = std::string(66, 'W') + "\\" + std::string(8, 'P');
  // A directory E under 31 and under 32 levels of D: completed to D\...\D\E\*.DWG, the
  // directory part has 64 characters in the first and 66 in the second.
  std::string nested = dir;
  std::string deepest, deepestCompleted, tooDeepWhenCompleted;
  for (int level = 1; level <= 32; ++level) {
    nested = JoinPath(nested, "D");
    ASSERT_TRUE(MakeDirectory(nested));
    ASSERT_TRUE(MakeDirectory(JoinPath(nested, "E")));
    (level == 32 ? tooDeepWhenCompleted : deepest) += "D\\";
  }
  tooDeepWhenCompleted = deepest + tooDeepWhenCompleted + "E";
  deepestCompleted = deepest + "E\\*.DWG";
  deepest += "e";
  const SpecCase cases[] = {
      {"plan", "PLAN.DWG", 0},
      {"plan.bak", "PLAN.BAK", 0},
      {"*", "*.DWG", 0},
      {"*.bak", "*.BAK", 0},
      {"c:", "C:.\\*.DWG", 0},
      {".", ".\\*.DWG", 0},
      {"work", "WORK\\*.DWG", 0},
      {"Work\\", "WORK\\*.DWG", 0},
      {"\\work\\", "\\WORK\\*.DWG", 0},
      {"plan;*.bak", "PLAN.DWG\n*.BAK", 0},
      {"a/s", "A.DWG\nS.DWG", 0},  // "/" separates, it is no switch
      {";; plan//work;", "PLAN.DWG\nWORK\\*.DWG", 0},
      {"plan;plan", "PLAN.DWG\nPLAN.DWG", 0},
      {"loop", "LOOP.DWG", 0},
      {"", "", 0},
      {" ;/", "", 0},
      {"plan.dxf", "PLAN.DXF", 2},
      {"*.*", "*.*", 2},
      {"plan;x.dxf;y.dxf", "X.DXF", 2},  // the first rejected one ends the run
      {tooLong.c_str(), tooLong.c_str(), 3},
      {deepDirectory.c_str(), deepDirectory.c_str(), 3},
      {deepest.c_str(), deepestCompleted.c_str(), 0},
      {tooDeepWhenCompleted.c_str(), tooDeepWhenCompleted.c_str(), 3},
  };
  for (const SpecCase& c : cases) ExpectParsed(dir, c);
}

TEST(ParseDrawingSpecs, DirectoryMatchIsRejectedOnlyBelowTheCurrentDirectory) {
  ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string dir = scratch.path;
  ASSERT_TRUE(MakeDirectory(JoinPath(dir, "A.DWG")));
  ASSERT_TRUE(MakeDirectory(JoinPath(dir, "OTHER")));
  ASSERT_TRUE(MakeDirectory(JoinPath(dir, "OTHER/A.DWG")));
  const SpecCase cases[] = {
      {"a", "A.DWG", 0},
      {"other\\a", "OTHER\\A.DWG", 7},
      {"other", "OTHER\\*.DWG", 7},  // its first match is the directory A.DWG
  };
  for (const SpecCase& c : cases) ExpectParsed(dir, c);
}

// With a folder standing for C:\, a directory directly under the root is kept as the current
// directory's are; one further down is rejected.
TEST(ParseDrawingSpecs, DirectoryMatchIsKeptDirectlyUnderTheRoot) {
  ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string drive = JoinPath(scratch.path, "DRIVE");
  ASSERT_TRUE(MakeDirectory(drive));
  ASSERT_TRUE(MakeDirectory(JoinPath(drive, "A.DWG")));
  ASSERT_TRUE(MakeDirectory(JoinPath(drive, "OTHER")));
  ASSERT_TRUE(MakeDirectory(JoinPath(drive, "OTHER/A.DWG")));
  const SpecCase cases[] = {
      {"\\a", "\\A.DWG", 0},
      {"c:\\a", "C:\\A.DWG", 0},
      {"\\", "\\*.DWG", 0},  // its first match is the directory A.DWG
      {"\\other\\a", "\\OTHER\\A.DWG", 7},
      {"c:\\other", "C:\\OTHER\\*.DWG", 7},
  };
  for (const SpecCase& c : cases) ExpectParsed(scratch.path, c, drive);
}

TEST(ParseDrawingSpecs, SubdirectoryMarkIsKeptAndTheRestValidatedWithoutIt) {
  ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string dir = scratch.path;
  ASSERT_TRUE(MakeDirectory(JoinPath(dir, "WORK")));
  ASSERT_TRUE(MakeDirectory(JoinPath(dir, "OTHER")));
  ASSERT_TRUE(MakeDirectory(JoinPath(dir, "OTHER/A.DWG")));
  // The mark does not count against the DOS limits: 82 characters given, 79 without it.
  std::string deepDir = "\\";  // a directory part of 65 characters
  for (int level = 0; level < 32; ++level) deepDir += "D\\";
  const std::string longest = "C:" + deepDir + "**\\PPPPPPPP.DWG";
  const std::string tooLong = "C:" + deepDir + "**\\PPPPPPPPP.DWG";
  const SpecCase cases[] = {
      {"work\\**\\*.dwg", "WORK\\**\\*.DWG", 0},
      {"work\\**\\", "WORK\\**\\*.DWG", 0},
      {"**\\", ".\\**\\*.DWG", 0},  // nothing but the mark: the current directory
      {"**\\*.bak", "**\\*.BAK", 0},
      {"\\**\\plan", "\\**\\PLAN.DWG", 0},
      {"c:**\\", "C:.\\**\\*.DWG", 0},
      {"**\\work", "WORK\\**\\*.DWG", 0},  // the directory it names is the one walked
      {"work\\**", "WORK\\**.DWG", 0},     // a name, not the mark
      {"a**\\x", "A**\\X.DWG", 0},
      {"work\\**\\*.dwg;plan", "WORK\\**\\*.DWG\nPLAN.DWG", 0},
      {longest.c_str(), longest.c_str(), 0},
      {tooLong.c_str(), tooLong.c_str(), 3},
      {"work\\**\\plan.dxf", "WORK\\**\\PLAN.DXF", 2},
      {"work\\**\\*.*", "WORK\\**\\*.*", 2},
      {"other\\**\\a", "OTHER\\**\\A.DWG", 7},
  };
  for (const SpecCase& c : cases) ExpectParsed(dir, c);
}

}  // namespace
