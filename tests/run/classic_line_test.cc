// The classic command line (four arguments) through the built binary: argument counts, every
// code that the command line and the template raise, the order in which errors win, and the
// extract file's name.
#include <sys/stat.h>

#include "run/whole_program_test.h"

namespace {

using ClassicLineTest = WholeProgramTest;

// The counts tried are 0, 1, 3 and 5, on both sides of the four that the classic line takes. Run
// hands the program no key press here, and the empty standard error shows that the usage screen
// asks for none.
TEST_F(ClassicLineTest, WrongArgumentCountShowsUsageWithoutKeyPrompt) {
  const std::vector<std::vector<std::string>> commandLines = {
      {},
      {"PLAN"},
      {"PLAN", "TAGS.TXT", "SDF"},
      {"PLAN", "TAGS.TXT", "SDF", "OUT", "EXTRA"},
  };
  for (const auto& arguments : commandLines) {
    SCOPED_TRACE(arguments.size());
    ProgramResult result = Run(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, kTitle + kUsage);
    EXPECT_EQ(result.standardError, "");
    // The five-argument line names OUT in its usual place, so this also shows that the count is
    // checked before the extract file is created.
    EXPECT_FALSE(PathExists(File("OUT.TXT")));
  }
}

// One failing command line with all it must leave behind. The two text pointers own nothing:
// whatever they point to has to outlive the table.
struct ErrorCase {
  const char* what;
  std::vector<std::string> arguments;
  // Expected twice: as the exit status and as the number in "ERROR(n):  " on standard output.
  int code;
  const char* message;
  const char* name;         // the name line, or "" for none
  bool extractFileCreated;  // OUT.TXT exists, empty, after the error
};

// Each case has its own whole run in the same scratch directory, so the files made here at the
// start serve them all, while the extract file has to be reset between cases.
TEST_F(ClassicLineTest, EveryCommandLineAndTemplateErrorShowsItsMessage) {
  ASSERT_TRUE(WriteFileContent(File("PLAN.DWG"), ""));
  ASSERT_TRUE(MakeDirectory(File("WORK")));
  // A directory with a drawing's name: the argument "work\a" gets .DWG added and then meets this,
  // which gives code 7.
  ASSERT_TRUE(MakeDirectory(File("WORK/A.DWG")));
  // 75 letters, a backslash and the 8 characters of PLAN.DWG make 84. Both strings are named
  // variables because the table keeps their c_str() pointers; a temporary would be gone before the
  // loop reads them.
  const std::string longSpec = std::string(75, 'D') + "\\PLAN.DWG";
  const std::string deepSpec = std::string(70, 'D') + "\\P";  // a directory part of 71
  const ErrorCase cases[] = {
      {"empty drawing argument",
       {"", "TAGS.TXT", "SDF", "OUT"},
       1,
       "No filename given on the command line",
       "",
       true},
      {"separators only",
       {"; /;", "TAGS.TXT", "SDF", "OUT"},
       1,
       "No filename given on the command line",
       "",
       true},
      {"extension",
       {"plan.dxf", "TAGS.TXT", "SDF", "OUT"},
       2,
       "Invalid file extension specified",
       "PLAN.DXF",
       false},
      {"wildcard extension",
       {"*.DW?", "TAGS.TXT", "SDF", "OUT"},
       2,
       "Invalid file extension specified",
       "*.DW?",
       false},
      {"second of two",
       {"plan;c:\\work\\plan.dxf", "TAGS.TXT", "SDF", "OUT"},
       2,
       "Invalid file extension specified",
       "C:\\WORK\\PLAN.DXF",
       false},
      {"directory",
       {"work\\a", "TAGS.TXT", "SDF", "OUT"},
       7,
       "Specified filespec is a directory",
       "WORK\\A.DWG",
       false},
      {"specification too long",
       {longSpec, "TAGS.TXT", "SDF", "OUT"},
       3,
       "Can't open input file",
       longSpec.c_str(),
       false},
      {"directory part too long",
       {deepSpec, "TAGS.TXT", "SDF", "OUT"},
       3,
       "Can't open input file",
       deepSpec.c_str(),
       false},
      {"missing template",
       {"plan", "NONE.TXT", "SDF", "OUT"},
       9,
       "Error opening specified template file",
       "",
       false},
      {"template extension",
       {"plan", "TAGS.DAT", "SDF", "OUT"},
       13,
       "Template extract file must have an extension of \".TXT\"",
       "",
       false},
      {"format",
       {"plan", "TAGS.TXT", "TXT", "OUT"},
       11,
       "Extract file format must be SDF or CDF",
       "",
       false},
      {"empty format",
       {"plan", "TAGS.TXT", "", "OUT"},
       11,
       "Extract file format must be SDF or CDF",
       "",
       false},
      {"extract file in a missing directory",
       {"plan", "TAGS.TXT", "SDF", "NODIR\\OUT"},
       3,
       "Can't open input file",
       "",
       false},
      {"extract file name too long",
       {"plan", "TAGS.TXT", "SDF", std::string(80, 'O')},
       3,
       "Can't open input file",
       "",
       false},
      {"extract file name without a name",
       {"plan", "TAGS.TXT", "SDF", "WORK\\"},
       3,
       "Can't open input file",
       "",
       false},
      {"no attribute column",
       {"plan", "BLOCKS.TXT", "CDF", "OUT"},
       10,
       "No attributes specified in template file",
       "",
       true},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The first two cases leave an OUT.TXT, which would make the next case, expecting none, fail.
    // The result is ignored because the file is often not there.
    unlink(File("OUT.TXT").c_str());
    ProgramResult result = Run(c.arguments);
    EXPECT_EQ(result.status, c.code);
    EXPECT_EQ(result.standardOutput, kTitle + "ERROR(" + std::to_string(c.code) + "):  ");
    std::string expectedError = ErrorScreen(c.message, c.name);
    // Code 9 alone has a line with the system's reason in front of the usual error screen.
    if (c.code == 9) {
      expectedError = "Error opening template file: No such file or directory\n" + expectedError;
    }
    EXPECT_EQ(result.standardError, expectedError);
    // OUT.TXT is left only by codes 1 and 10, so an empty drawing argument or a template without
    // attribute columns is reported after the extract file is opened. The other errors here must
    // leave no file.
    EXPECT_EQ(PathExists(File("OUT.TXT")), c.extractFileCreated);
    if (c.extractFileCreated) {
      EXPECT_EQ(ReadFileContent(File("OUT.TXT")), "");
    }
  }
}

// Each of the first four rows mends the leftmost bad argument of the row before, so the next error
// shows: 2 for the drawing, 9 for the template, 11 for the format, 3 for the extract file. A new
// check belongs in the row order at its place.
TEST_F(ClassicLineTest, FirstBadArgumentWinsInCommandLineOrder) {
  ASSERT_TRUE(WriteFileContent(File("PLAN.DWG"), ""));
  struct OrderCase {
    std::vector<std::string> arguments;
    int code;
  } cases[] = {
      {{"plan.dxf", "NONE.TXT", "TXT", "NODIR\\OUT"}, 2},
      {{"plan", "NONE.TXT", "TXT", "NODIR\\OUT"}, 9},
      {{"plan", "TAGS.TXT", "TXT", "NODIR\\OUT"}, 11},
      {{"plan", "TAGS.TXT", "SDF", "NODIR\\OUT"}, 3},
      {{"", "BLOCKS.TXT", "SDF", "OUT"}, 1},  // no specification before no attribute
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Run(c.arguments).status, c.code);
  }
}

TEST_F(ClassicLineTest, FormatLetterCaseIsIgnored) {
  for (const char* format : {"sdf", "Sdf", "CDF", "cdf"}) {
    SCOPED_TRACE(format);
    // No drawing matches "nothing", which is no error: the run gets past the format check and ends
    // with status 0.
    ProgramResult result = Run({"nothing", "TAGS.TXT", format, "OUT"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, kTitle);
    EXPECT_EQ(result.standardError, "");
  }
}

TEST_F(ClassicLineTest, ExtractFileAlwaysGetsTxtInCapitals) {
  ASSERT_TRUE(MakeDirectory(File("DATA")));
  // Old content for the first case, "report.dat": its name becomes REPORT.TXT, so the run must
  // empty this file.
  ASSERT_TRUE(WriteFileContent(File("REPORT.TXT"), "old lines\r\n"));
  struct NameCase {
    const char* given;
    const char* created;
  } cases[] = {
      {"report.dat", "REPORT.TXT"},
      {"out", "OUT.TXT"},
      {"list.txt", "LIST.TXT"},
      {"c:data\\result.csv", "DATA/RESULT.TXT"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.given);
    ProgramResult result = Run({"nothing", "TAGS.TXT", "SDF", c.given});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(PathExists(File(c.created)));
    EXPECT_EQ(ReadFileContent(File(c.created)), "");  // an existing file is truncated
  }
  // The extension given is replaced, not added to, and no file may appear under it in either
  // letter case.
  EXPECT_FALSE(PathExists(File("report.dat")));
  EXPECT_FALSE(PathExists(File("REPORT.DAT")));
}

TEST_F(ClassicLineTest, DamagedTemplatesAndHugeArgumentsEndCleanly) {
  std::string garbage;
  // 37 is odd, so any 256 steps in a row give each byte value once, starting 11, 48, 85; the 4096
  // bytes hold every value 16 times, NUL and line ends included, and are the same in every run.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 37 + 11) % 256);
  // The first template has NUL bytes inside, so its length is passed: without it the string would
  // stop after "TAG". The 22 counts 21 written characters and the literal's closing NUL.
  const std::string templates[] = {
      std::string("TAG\0C010000\r\nBL:\0\0\0\r\n", 22) + std::string(100, '\0'),
      garbage,
      std::string(10000, 'T') + " C010000\r\n" + "BL:NAME " + std::string(5000, '9') + "\r\n",
  };
  // Each has a line that is neither a block field nor a setting, so an attribute column: the
  // run ends normally, with nothing to extract.
  for (const std::string& content : templates) {
    ASSERT_TRUE(WriteFileContent(File("BAD.TXT"), content));
    ProgramResult result = Run({"nothing", "BAD.TXT", "CDF", "OUT"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, kTitle);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(ReadFileContent(File("OUT.TXT")), "");
  }
  // Thousands of short specifications, none of which matches a file.
  std::string manySpecs;
  // Gives "N0;N1;" up to "N1999;", 10890 characters in one argument. The last semicolon leaves an
  // empty piece, which must not count as an error.
  for (int i = 0; i < 2000; ++i) manySpecs += "N" + std::to_string(i) + ";";
  ProgramResult many = Run({manySpecs, "TAGS.TXT", "SDF", "OUT"});
  EXPECT_EQ(many.status, 0);
  EXPECT_EQ(many.standardError, "");
  // One specification of thousands of characters is shown whole and rejected.
  std::string huge(5000, 'X');
  // Unlike the many short names, which merely match nothing, one overlong name ends the run with
  // code 3.
  ProgramResult one = Run({huge, "TAGS.TXT", "SDF", "OUT"});
  EXPECT_EQ(one.status, 3);
  EXPECT_EQ(one.standardError, ErrorScreen("Can't open input file", huge));
}

}  // namespace
