/*
 * Starts child processes on pipes or on a pseudo-terminal, gathers their output against a deadline
 * and reaps them. The pipe form is a single call: RunChild forks and CollectChild polls both
 * streams, then waits for the child. The terminal form is spread over calls that share a
 * TerminalProgram: StartOnTerminal fills it, the waiting calls add to its screen, and IsRunning
 * records the end. WaitForExit must come last, as it closes the terminal.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, since poll takes a negative timeout as no limit. Less than a millisecond left
// counts as 0, which callers treat as time up.
int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A child ended by SIGKILL (9) gives 137.
int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

/// In the child: goes to `workingDir` and runs `args`; never returns.
[[noreturn]] void ExecInDirectory(const std::vector<std::string>& args,
                                  const std::string& workingDir) {
  // _exit leaves out the exit handlers and stdio buffers copied from the parent, which must not
  // run or be written a second time here.
  if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, which stay in place until execvp replaces the
  // process.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // A launcher is named without its folder and looked up on PATH.
  execvp(argv[0], argv.data());
  // Reached only when execvp fails; 126 and 127 follow the shell's convention for a command that
  // cannot be run or found.
  _exit(127);
}

/// Appends what `fd` has to `out`; false at its end.
bool Drain(int fd, std::string* out) {
  char buffer[4096];
  ssize_t got = read(fd, buffer, sizeof buffer);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  // Besides a plain end of file this covers EIO, which Linux reports on a terminal's master side
  // once the other side is closed.
  if (got <= 0) return false;
  out->append(buffer, static_cast<size_t>(got));
  return true;
}

/// Reads what the terminal shows for at most `timeoutMs`; false once the terminal is closed.
bool ReadScreen(TerminalProgram* program, int timeoutMs) {
  pollfd fd = {program->master, POLLIN, 0};
  int ready = poll(&fd, 1, timeoutMs);
  if (ready < 0) return errno == EINTR;
  // A timeout also returns true, so true means the terminal is still open, not that new text came.
  return ready == 0 || Drain(program->master, &program->screen);
}

/// In the parent: collects the child's two streams until both close or the time runs out,
/// then reaps it.
ProgramResult CollectChild(pid_t pid, int outRead, int errRead, int timeoutSeconds) {
  ProgramResult result;
  auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  // Both streams are polled together: reading one to its end first could leave the child blocked
  // on a full pipe for the other.
  pollfd fds[2] = {{outRead, POLLIN, 0}, {errRead, POLLIN, 0}};
  std::string* outs[2] = {&result.standardOutput, &result.standardError};
  int open = 2;
  while (open > 0) {
    int left = MillisecondsLeft(deadline);
    if (left == 0) {
      result.timedOut = true;
      // The child leads its own process group after setsid, so the negative pid reaches its
      // descendants in that group too. The second kill covers a child that has not got as far as
      // setsid.
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, left) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) &&
          !Drain(fds[i].fd, outs[i])) {
        // poll ignores an entry with a negative descriptor, so the other stream can be read on
        // alone.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  close(outRead);
  close(errRead);
  int waitStatus = 0;
  if (waitpid(pid, &waitStatus, 0) == pid && !result.timedOut) result.status = StatusOf(waitStatus);
  return result;
}

/// Forks a child in a new session with standard input closed and its output streams on pipes;
/// the child runs `body`, which does not return. The parent collects the child.
template <typename Body>
ProgramResult RunChild(const Body& body, int timeoutSeconds) {
  int outPipe[2], errPipe[2];
  // O_CLOEXEC keeps the original pipe ends out of the executed program; the copies dup2 makes on 1
  // and 2 do not carry the flag and stay open.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return ProgramResult();
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return ProgramResult();
  }
  // Text still buffered at the fork would exist in both processes, and a child that flushes on
  // exit would put it into the captured output.
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    close(0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    body();
  }
  // The parent must give up its write ends, or its reads would never see the end of the streams.
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return ProgramResult();
  }
  return CollectChild(pid, outPipe[0], errPipe[0], timeoutSeconds);
}

}  // namespace

void DetachFromConsole() { setsid(); }

ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& workingDir,
                         int timeoutSeconds) {
  if (args.empty()) return ProgramResult();
  return RunChild([&] { ExecInDirectory(args, workingDir); }, timeoutSeconds);
}

ProgramResult RunInChildProcess(const std::string& workingDir, const std::function<void()>& body,
                                int timeoutSeconds) {
  return RunChild(
      [&] {
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(126);
        body();
        // Unlike _exit, exit flushes stdio, so what `body` printed reaches the pipes.
        exit(0);
      },
      timeoutSeconds);
}

bool StartOnTerminal(TerminalProgram* program, const std::vector<std::string>& args,
                     const std::string& workingDir) {
  if (args.empty()) return false;
  winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  // forkpty gives the child a new session with the terminal as its controlling terminal and
  // standard streams; the parent gets the master side.
  pid_t pid = forkpty(&program->master, nullptr, nullptr, &size);
  if (pid < 0) return false;
  if (pid == 0) ExecInDirectory(args, workingDir);
  program->pid = pid;
  program->screen.clear();
  program->status = -1;
  return true;
}

bool WaitForScreenText(TerminalProgram* program, const std::string& text, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // The whole screen is searched each time, so text that arrives in pieces, or was shown before
  // the call, is found.
  while (program->screen.find(text) == std::string::npos) {
    int left = MillisecondsLeft(deadline);
    if (left == 0 || !ReadScreen(program, left)) return false;
  }
  return true;
}

bool IsRunning(TerminalProgram* program) {
  if (program->pid <= 0) return false;
  int waitStatus = 0;
  pid_t done = waitpid(program->pid, &waitStatus, WNOHANG);
  if (done == 0) return true;
  if (done == program->pid) program->status = StatusOf(waitStatus);
  // The child is reaped now and its pid may be reused, so it is forgotten; later calls return
  // false at once and `status` keeps its value.
  program->pid = -1;
  return false;
}

void SendKey(TerminalProgram* program, char key) {
  if (write(program->master, &key, 1) != 1) return;
}

int PressKeyUntilExit(TerminalProgram* program, char key, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (IsRunning(program) && MillisecondsLeft(deadline) > 0) {
    SendKey(program, key);
    // This paces the keys and also empties the terminal, so the program cannot block on writing to
    // it.
    ReadScreen(program, 50);
  }
  // With no time left, WaitForExit kills a program that is still running; one already reaped just
  // yields its status.
  return WaitForExit(program, MillisecondsLeft(deadline));
}

int WaitForExit(TerminalProgram* program, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (IsRunning(program)) {
    if (MillisecondsLeft(deadline) == 0) {
      kill(-program->pid, SIGKILL);
      kill(program->pid, SIGKILL);
      // Reaps the killed child so that no zombie stays behind.
      waitpid(program->pid, nullptr, 0);
      program->pid = -1;
      program->status = -1;
      break;
    }
    ReadScreen(program, 50);
  }
  // What the program wrote before it ended is still in the terminal.
  if (program->master >= 0) {
    while (ReadScreen(program, 0)) {
      pollfd fd = {program->master, POLLIN, 0};
      // ReadScreen returns true even when nothing is waiting, so this second poll is what ends the
      // loop while the terminal is still held open.
      if (poll(&fd, 1, 0) <= 0) break;
    }
    close(program->master);
    // Marks the terminal as closed, so a repeated call skips the reading and returns the same
    // status.
    program->master = -1;
  }
  return program->status;
}
