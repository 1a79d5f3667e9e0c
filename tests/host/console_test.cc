/*
 * Checks the console functions with no terminal, with a terminal that is not standard input and
 * with one that is, and the buffering of standard output sent to a file. The checks run in child
 * processes because they change the session and the standard handles; the child's exit code tells
 * which check failed, and the parent expects 0. In the interactive test, parent and child keep in
 * step over a pseudo-terminal: the parent waits for echo to go off, types, then waits for the
 * marker that the child writes after the call.
 */
#include "host/console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "host/terminal.h"
#include "support/scratch_tree.h"

namespace {

TEST(Console, WithoutAControllingTerminalNothingWaits) {
  int status = RunInChild([] {
    close(STDIN_FILENO);
    // The new session has no controlling terminal, so neither standard input, closed above, nor
    // /dev/tty leads to one.
    if (setsid() < 0) _exit(10);
    auto start = std::chrono::steady_clock::now();
    if (ConsoleWaitKey() != -1) _exit(11);
    int column = 0, row = 0;
    if (ConsoleCursor(&column, &row)) _exit(12);
    ConsoleClearScreen();
    ConsoleClearToEndOfLine();
    ConsoleMoveCursor(1, 1);
    if (ConsoleWaitKey() != -1) _exit(13);
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(2)) _exit(14);
  });
  EXPECT_EQ(status, 0);
}

/// The test's side of a pseudo-terminal that is a child's controlling terminal.
struct PseudoTerminal {
  int master = -1;

  std::string seen;  // output not yet awaited

  /// Reads the terminal's output until it has shown `text`; false after five seconds.
  bool AwaitOutput(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (seen.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd ready{master, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      char buffer[256];
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) return false;
      seen.append(buffer, static_cast<size_t>(got));
    }
    // Drops the output only up to the end of the match. One read may bring more, such as <3>
    // together with the cursor query behind it, and the rest must stay for the next call.
    seen.erase(0, seen.find(text) + text.size());
    return true;
  }
  /// Waits until the child has switched echo off; false after five seconds.
  bool AwaitRawMode() {
    // Both sides of a pseudo-terminal share one set of modes, so the master sees the child clear
    // ECHO on the slave.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    termios mode;
    while (tcgetattr(master, &mode) == 0 && (mode.c_lflag & ECHO) != 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      usleep(1000);
    }
    return true;
  }
  void Type(const char* keys) { ASSERT_GT(write(master, keys, strlen(keys)), 0); }

  /// Opens a new pseudo-terminal; returns the name of its slave side, empty on failure.
  std::string Open() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "";
    return ptsname(master);
  }
};

/// In a child: a new session whose controlling terminal is `slaveName`; returns its handle.
int BecomeSessionOnTerminal(const std::string& slaveName) {
  // Must come before the open: only a session leader without a controlling terminal gets one by
  // opening it.
  if (setsid() < 0) _exit(10);
  int slave = open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
  if (slave < 0) _exit(11);
  return slave;
}

TEST(Console, StandardInputThatIsNoTerminalNeverWaitsNorTakesTypedKeys) {
  PseudoTerminal terminal;
  std::string slaveName = terminal.Open();
  ASSERT_FALSE(slaveName.empty());
  terminal.Type("k\n");  // typed ahead, for the shell
  int status = RunInChild([&] {
    int slave = BecomeSessionOnTerminal(slaveName);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    auto start = std::chrono::steady_clock::now();
    if (ConsoleWaitKey() != -1) _exit(12);
    int column = 0, row = 0;
    if (ConsoleCursor(&column, &row)) _exit(13);
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(2)) _exit(14);
    char typed[8] = {};
    // Both typed bytes must still be queued on the terminal: neither call above may have taken
    // them.
    if (read(slave, typed, sizeof typed) != 2 || std::string(typed) != "k\n") _exit(15);
  });
  EXPECT_EQ(status, 0);
  close(terminal.master);
}

TEST(Console, ReadsKeysAndTheCursorOnTheTerminalOfStandardInput) {
  PseudoTerminal terminal;
  std::string slaveName = terminal.Open();
  ASSERT_FALSE(slaveName.empty());
  pid_t child = fork();
  if (child == 0) {
    int slave = BecomeSessionOnTerminal(slaveName);
    // Standard output stays the test's own, so the cursor query that the parent awaits has to
    // reach the terminal by another way.
    dup2(slave, STDIN_FILENO);
    termios before;
    tcgetattr(slave, &before);
    auto mark = [&](const char* text) { (void)!write(slave, text, strlen(text)); };
    if (ConsoleWaitKey() != 'x') _exit(12);
    mark("<1>");
    if (ConsoleWaitKey() != 0) _exit(13);  // a cursor key's whole sequence
    mark("<2>");
    // If the call before had left "[A" unread, this one would return '[' instead of the lone
    // escape.
    if (ConsoleWaitKey() != 27) _exit(14);
    mark("<3>");
    int column = 0, row = 0;
    // The reply names the row first: "\x1b[7;12R" is row 7, column 12.
    if (!ConsoleCursor(&column, &row) || column != 12 || row != 7) _exit(15);
    mark("<4>");
    auto start = std::chrono::steady_clock::now();
    if (ConsoleCursor(&column, &row)) _exit(16);  // the terminal does not answer
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(3)) _exit(17);
    mark("<5>");
    termios after;
    tcgetattr(slave, &after);
    if (after.c_lflag != before.c_lflag || after.c_iflag != before.c_iflag) _exit(18);
    _exit(0);
  }
  EXPECT_TRUE(terminal.AwaitRawMode());
  terminal.Type("x");
  EXPECT_TRUE(terminal.AwaitOutput("<1>"));
  EXPECT_TRUE(terminal.AwaitRawMode());
  terminal.Type("\x1b[A");
  EXPECT_TRUE(terminal.AwaitOutput("<2>"));
  EXPECT_TRUE(terminal.AwaitRawMode());
  terminal.Type("\x1b");
  EXPECT_TRUE(terminal.AwaitOutput("<3>"));
  EXPECT_TRUE(terminal.AwaitOutput("\x1b[6n"));
  terminal.Type("\x1b[7;12R");
  EXPECT_TRUE(terminal.AwaitOutput("<4>"));
  EXPECT_TRUE(terminal.AwaitOutput("<5>"));
  // After a missed step the child may still be waiting for a key, and waitpid would then block.
  if (HasFailure()) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(terminal.master);
}

TEST(Terminal, RedirectedStandardOutputIsFullyBuffered) {
  ScratchTree tree;
  std::string path = tree.Host("out");
  int status = RunInChild([&] {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    if (StandardOutputIsTerminal()) _exit(10);
    SetUpStandardStreams();
    fputs("buffered", stdout);
    struct stat status;
    // Unbuffered output would already show 8 bytes here, the length of "buffered"; they may reach
    // the file only with the flush.
    if (fstat(STDOUT_FILENO, &status) != 0 || status.st_size != 0) _exit(11);
    fflush(stdout);
    if (fstat(STDOUT_FILENO, &status) != 0 || status.st_size != 8) _exit(12);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
