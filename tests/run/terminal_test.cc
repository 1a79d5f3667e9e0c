// The binary on a pseudo-terminal: the key prompts wait until a key is typed, and on a
// terminal the error prefix and its message form one line.
#include <termios.h>

#include "base/version.h"
#include "run/whole_program_test.h"

namespace {

constexpr int kTimeoutMs = 20000;
const std::string kKeyPrompt = "Press any key to continue....";

class TerminalTest : public WholeProgramTest {
 protected:
  /// Starts tagsift with `arguments` on a terminal and waits for the key prompt; then shows
  /// that the program goes on waiting until a key is typed.
  void RunUntilKeyPrompt(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {TagsiftBinary()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    StartProgram(args);
  }

  void StartProgram(const std::vector<std::string>& args) {
    ASSERT_TRUE(StartOnTerminal(&program, args, scratch.path));
    ASSERT_TRUE(WaitForScreenText(&program, kKeyPrompt, kTimeoutMs)) << program.screen;
    WaitForScreenText(&program, "(never shown)", 300);
    EXPECT_TRUE(IsRunning(&program));
  }

  void TearDown() override {
    if (program.pid > 0) WaitForExit(&program, 0);
  }

  TerminalProgram program;
};

TEST_F(TerminalTest, UsageScreenWaitsForAKey) {
  RunUntilKeyPrompt({"PLAN", "TAGS.TXT"});
  EXPECT_EQ(PressKeyUntilExit(&program, 'x', kTimeoutMs), 1);
  // The terminal turns each line break into carriage return and line feed.
  EXPECT_NE(
      program.screen.find("TAGSIFT " TAGSIFT_VERSION "\r\n\r\nUsage:  TAGSIFT filename extract"),
      std::string::npos)
      << program.screen;
  EXPECT_NE(program.screen.find("assigned.\r\n \r\n\r\n" + kKeyPrompt), std::string::npos)
      << program.screen;
}

TEST_F(TerminalTest, ErrorPrefixAndMessageFormOneLine) {
  RunUntilKeyPrompt({"plan.dxf", "TAGS.TXT", "SDF", "OUT"});
  EXPECT_EQ(PressKeyUntilExit(&program, ' ', kTimeoutMs), 2);
  EXPECT_NE(program.screen.find("ERROR(2):  Invalid file extension specified!\r\n\r\n"
                                "           PLAN.DXF\r\n" +
                                kKeyPrompt),
            std::string::npos)
      << program.screen;
}

TEST_F(TerminalTest, RedirectedOutputTakesThePrefixWhileTheConsoleWaits) {
  StartProgram(
      {"/bin/sh", "-c", "exec \"$0\" plan TAGS.TXT TXT OUT > SCREEN.LOG", TagsiftBinary()});
  EXPECT_EQ(PressKeyUntilExit(&program, '\r', kTimeoutMs), 11);
  EXPECT_NE(program.screen.find("Extract file format must be SDF or CDF!\r\n\r\n\r\n" + kKeyPrompt),
            std::string::npos)
      << program.screen;
  EXPECT_EQ(program.screen.find("ERROR("), std::string::npos);
  EXPECT_EQ(ReadFileContent(File("SCREEN.LOG")), kTitle + "ERROR(11):  ");
}

TEST_F(TerminalTest, StandardInputFromElsewhereNeitherWaitsNorTakesTheKeysTypedAhead) {
  // Only the error screen goes to the terminal; the shell then reads what was typed ahead.
  ASSERT_TRUE(StartOnTerminal(&program,
                              {"/bin/sh", "-c",
                               "\"$0\" plan.dxf TAGS.TXT SDF OUT </dev/null; echo \"[$?]\"; "
                               "read -r typed; echo \"<$typed>\"",
                               TagsiftBinary()},
                              scratch.path));
  // Without echo, so that the keys do not show up inside the program's screen.
  termios mode;
  ASSERT_EQ(tcgetattr(program.master, &mode), 0);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ASSERT_EQ(tcsetattr(program.master, TCSANOW, &mode), 0);
  for (char key : std::string("ahead\n")) SendKey(&program, key);
  EXPECT_TRUE(WaitForScreenText(&program, "<ahead>", kTimeoutMs)) << program.screen;
  EXPECT_EQ(WaitForExit(&program, kTimeoutMs), 0);
  EXPECT_NE(program.screen.find("ERROR(2):  Invalid file extension specified!\r\n\r\n"
                                "           PLAN.DXF\r\n" +
                                kKeyPrompt + "[2]"),
            std::string::npos)
      << program.screen;
}

}  // namespace
