// The whole program under an unusual start and end: a standard stream closed at start-up, screen
// output into a pipe whose reader has gone, and a run ended by SIGINT, SIGTERM or SIGHUP. The
// extract file stays what the run writes, in whole lines only, and an interrupted key wait puts
// the terminal back as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "drawing_writer/drawing_writer.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

/// How the child's standard descriptors are set before tagsift starts.
enum class Descriptor { kNull, kClosed, kPipe };

struct Started {
  pid_t pid = -1;
  int output = -1;  // the read end of standard output when it is a pipe to the test
  int error = -1;   // the same for standard error
};

/// Starts tagsift with `arguments` in `dir`, in a new session, its descriptors 0, 1 and 2 set as
/// `setup` says, and the caught signals at their defaults.
Started StartTagsift(const std::vector<std::string>& arguments, const std::string& dir,
                     const Descriptor (&setup)[3]) {
  Started started;
  int pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
  for (int fd = 1; fd <= 2; ++fd) {
    if (setup[fd] == Descriptor::kPipe && pipe2(pipes[fd], O_CLOEXEC) != 0) return started;
  }
  std::vector<std::string> args = TagsiftCommand();  // the Windows build through its launcher
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    for (int caught : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(caught, SIG_DFL);
    for (int fd = 0; fd <= 2; ++fd) {
      if (setup[fd] == Descriptor::kPipe) dup2(pipes[fd][1], fd);
      if (setup[fd] == Descriptor::kNull) {
        const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        dup2(null, fd);
        if (null > 2) close(null);
      }
    }
    for (int fd = 0; fd <= 2; ++fd) {
      if (setup[fd] == Descriptor::kClosed) close(fd);
    }
    if (chdir(dir.c_str()) != 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  for (int fd = 1; fd <= 2; ++fd) {
    if (pipes[fd][1] >= 0) close(pipes[fd][1]);
  }
  started.pid = pid;
  started.output = pipes[1][0];
  started.error = pipes[2][0];
  return started;
}

/// Reads the pipe `fd` to its end (when it is one) and closes it.
void DrainAndClose(int fd) {
  if (fd < 0) return;
  char buffer[4096];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
  close(fd);
}

/// Waits for the child; its exit status, or 128 + the signal that ended it.
int WaitForEnd(Started* started) {
  std::thread drainError(DrainAndClose, started->error);
  DrainAndClose(started->output);
  drainError.join();
  int status = 0;
  if (waitpid(started->pid, &status, 0) != started->pid) return -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int64_t FileSize(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

/// Waits until `ready` holds, for at most 60 seconds.
bool WaitUntil(const std::function<bool()>& ready) {
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!ready()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class StreamsAndSignalsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch.path.empty());
    ASSERT_TRUE(WriteFileContent(File("TAGS.TXT"), "BL:DWGNAME C008000\r\nTAG C030000\r\n"));
  }

  std::string File(const std::string& name) const { return JoinPath(scratch.path, name); }

  /// A drawing with `count` insertions, the attribute TAG of each holding its number.
  void WriteDrawing(const std::string& name, int count) {
    Drawing drawing;
    AddBlockRecord(&drawing, "PART");
    AddLayerRecord(&drawing, "0");
    for (int i = 0; i < count; ++i) {
      AddInsert(&drawing, 0, 1.0, 2.0, true);
      AddAttrib(&drawing, "TAG", "VALUE " + std::to_string(i));
      AddSeqend(&drawing);
    }
    ASSERT_TRUE(WriteDrawingFile(File(name), drawing)) << name;
  }

  /// `count` files in the folder NONDRAWI that are no drawings, each named in a message on
  /// standard output.
  void WriteNonDrawings(int count) {
    ASSERT_EQ(0, mkdir(File("NONDRAWI").c_str(), 0755));
    for (int i = 0; i < count; ++i) {
      const std::string name = "NONDRAWI/X" + std::to_string(i) + ".DWG";
      ASSERT_TRUE(WriteFileContent(File(name), "NOT A DRAWING"));
    }
  }

  /// Runs tagsift on `drawings` into OUT.TXT with the descriptors set as `setup` says, and
  /// returns its status.
  int Run(const std::string& drawings, const Descriptor (&setup)[3]) {
    Started started = StartTagsift({drawings, "TAGS.TXT", "SDF", "OUT"}, scratch.path, setup);
    return WaitForEnd(&started);
  }

  ScratchDirectory scratch;
};

// With standard input, output or error closed at start-up, the extract file does not take that
// number: the screen texts do not reach it.
TEST_F(StreamsAndSignalsTest, AClosedStandardStreamLeavesTheExtractAsItIs) {
  WriteDrawing("PLAN.DWG", 3);
  WriteNonDrawings(20);
  constexpr Descriptor kNull = Descriptor::kNull, kPipe = Descriptor::kPipe;
  ASSERT_EQ(0, Run("PLAN;NONDRAWI\\*", {kNull, kPipe, kPipe}));
  const std::string expected = ReadFileContent(File("OUT.TXT"));
  ASSERT_EQ(3 * 40, static_cast<int>(expected.size()));
  for (int closed = 0; closed <= 2; ++closed) {
    SCOPED_TRACE(testing::Message() << "descriptor " << closed << " closed");
    Descriptor setup[3] = {kNull, kPipe, kPipe};
    setup[closed] = Descriptor::kClosed;
    unlink(File("OUT.TXT").c_str());
    EXPECT_EQ(0, Run("PLAN;NONDRAWI\\*", setup));
    EXPECT_EQ(expected, ReadFileContent(File("OUT.TXT")));
  }
}

// Screen output into a pipe that no one reads any more fails; the run goes on to its end and
// writes the whole extract.
TEST_F(StreamsAndSignalsTest, ScreenOutputThatCannotBeDeliveredDoesNotEndTheRun) {
  WriteDrawing("PLAN.DWG", 2000);
  WriteNonDrawings(50);
  constexpr Descriptor kNull = Descriptor::kNull, kPipe = Descriptor::kPipe;
  ASSERT_EQ(0, Run("PLAN;NONDRAWI\\*;PLAN", {kNull, kPipe, kPipe}));
  const std::string expected = ReadFileContent(File("OUT.TXT"));
  ASSERT_GT(expected.size(), size_t{1} << 17);
  unlink(File("OUT.TXT").c_str());
  Started started = StartTagsift({"PLAN;NONDRAWI\\*;PLAN", "TAGS.TXT", "SDF", "OUT"}, scratch.path,
                                 {kNull, kPipe, kPipe});
  close(started.output);  // the reader has gone before the first line
  started.output = -1;
  close(started.error);
  started.error = -1;
  EXPECT_EQ(0, WaitForEnd(&started));
  EXPECT_EQ(expected, ReadFileContent(File("OUT.TXT")));
}

// The run is held inside a long extract: a first drawing fills the extract file's buffer once
// (a buffer boundary falls inside a line), and the messages about the non-drawings behind it
// fill standard output until its pipe, which the test does not read, is full. The signal comes
// while the run is held; the extract file keeps whole lines only, and the process ends by the
// signal.
TEST_F(StreamsAndSignalsTest, AnInterruptedRunLeavesWholeLinesOnly) {
  WriteDrawing("PLAN.DWG", 2500);  // 100,000 bytes of extract
  WriteNonDrawings(4000);
  constexpr Descriptor kNull = Descriptor::kNull, kPipe = Descriptor::kPipe;
  ASSERT_EQ(0, Run("PLAN;NONDRAWI\\*", {kNull, kPipe, kPipe}));
  const std::string whole = ReadFileContent(File("OUT.TXT"));
  ASSERT_EQ(100000u, whole.size());
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signalNumber));
    unlink(File("OUT.TXT").c_str());
    Started started = StartTagsift({"PLAN;NONDRAWI\\*", "TAGS.TXT", "SDF", "OUT"}, scratch.path,
                                   {kNull, kPipe, kNull});
    ASSERT_GE(started.output, 0);
    // Once the extract file has had its first bytes, the run cannot end before the test reads
    // standard output.
    ASSERT_TRUE(WaitUntil([&] { return FileSize(File("OUT.TXT")) > 0; }));
    kill(started.pid, signalNumber);
    EXPECT_EQ(128 + signalNumber, WaitForEnd(&started));
    const std::string kept = ReadFileContent(File("OUT.TXT"));
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(whole.substr(0, kept.size()), kept);
    EXPECT_EQ("\r\n", kept.substr(kept.size() - 2));
  }
}

// A termination request during the key wait, while the terminal reads keys one by one without
// echo: the terminal is put back as it was before the process ends.
TEST_F(StreamsAndSignalsTest, ATerminationDuringTheKeyWaitRestoresTheTerminal) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's runtime holds an asynchronous signal back while the program blocks in the
  // key wait's read, so the program of this build never sees it there.
  GTEST_SKIP() << "a ThreadSanitizer build defers the signal during the key wait";
#endif
  TerminalProgram program;
  ASSERT_TRUE(StartOnTerminal(&program, {TagsiftBinary()}, scratch.path));
  ASSERT_TRUE(WaitForScreenText(&program, "Press any key to continue....", 30000));
  termios settings;
  ASSERT_TRUE(WaitUntil(
      [&] { return tcgetattr(program.master, &settings) == 0 && !(settings.c_lflag & ICANON); }));
  EXPECT_FALSE(settings.c_lflag & ECHO);
  kill(program.pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(program.pid, waitpid(program.pid, &status, 0));
  program.pid = -1;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  ASSERT_EQ(0, tcgetattr(program.master, &settings));
  EXPECT_TRUE(settings.c_lflag & ICANON);
  EXPECT_TRUE(settings.c_lflag & ECHO);
  close(program.master);
}

}  // namespace
