/*
 * Runs console and standard output checks in child processes, because leaving the terminal or
 * redirecting descriptor 1 would otherwise change the test runner itself. Within a test each
 * failed check exits with its own code.
 */
#include "dos/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "dos/terminal.h"
#include "scratch_tree.h"

namespace {

TEST(Console, WithoutAControllingTerminalNothingWaits) {
  int status = RunInChild([] {
    close(STDIN_FILENO);
    // A new session has no controlling terminal, so the console calls find none even when the
    // tests run in one.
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
    // Size 0 shows the text still held by stdio; the flush then puts its 8 bytes in the file.
    if (fstat(STDOUT_FILENO, &status) != 0 || status.st_size != 0) _exit(11);
    fflush(stdout);
    if (fstat(STDOUT_FILENO, &status) != 0 || status.st_size != 8) _exit(12);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
