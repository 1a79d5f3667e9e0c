// Both output streams into one log, as `>log 2>&1` makes it: the log reads in the order of the
// screen, however the two streams are buffered.
#include "drawing_writer/drawing_writer.h"
#include "run/whole_program_test.h"

namespace {

class LogTest : public WholeProgramTest {
 protected:
  /// Runs tagsift with `arguments` with its error stream on its standard output.
  ProgramResult RunIntoOneLog(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1"};
    for (const std::string& word : TagsiftCommand()) args.push_back(word);
    args.insert(args.end(), arguments.begin(), arguments.end());
    ProgramResult result = RunProgram(args, scratch.path);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.standardError, "");
    return result;
  }
};

TEST_F(LogTest, MessagesOfBothStreamsKeepTheirOrder) {
  ASSERT_TRUE(WriteDrawingFile(File("PLAN.DWG"), TaggedDrawing("TAG", "PLAN")));
  ASSERT_TRUE(WriteFileContent(File("OLD.DWG"), "not a drawing"));
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string log;
  } cases[] = {
      {{"plan.dxf", "TAGS.TXT", "SDF", "OUT"},
       2,
       kTitle + "ERROR(2):  " + ErrorScreen("Invalid file extension specified", "PLAN.DXF")},
      {{"plan;old;plan", "TAGS.TXT", "SDF", "OUT"},
       0,
       kTitle + "\r\r\nC:OLD.DWG -- Invalid AutoCAD version\n\r"},
      {{"plan", "TAGS.TXT"}, 1, kTitle + kUsage},
  };
  for (const auto& c : cases) {
    ProgramResult result = RunIntoOneLog(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments[0];
    EXPECT_EQ(result.standardOutput, c.log) << c.arguments[0];
  }
}

}  // namespace
