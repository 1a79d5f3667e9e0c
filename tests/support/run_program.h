#pragma once
// Runs a program the way whole-program tests need it: in a new session (no controlling
// terminal, so no key wait can block), standard input closed, both output streams captured
// exactly, and a time limit after which the program is killed. A second form runs it on a
// pseudo-terminal, so that a test can read its screen and press a key.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

/// What a finished program left.
struct ProgramResult {
  int status = -1;        // exit status; 128 + signal number when a signal ended it
  bool timedOut = false;  // killed at the time limit; status is then -1
  std::string standardOutput;
  std::string standardError;
};

/// Runs `args` (args[0] is the program's path) in `workingDir` in a new session with standard
/// input closed, and waits at most `timeoutSeconds`.
ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& workingDir,
                         int timeoutSeconds = 60);

/// Runs `body` in a forked child like RunProgram runs a program: in `workingDir`, in a new
/// session, standard input closed, output captured. The child ends with exit(0) after `body`,
/// unless `body` ends it first (as ErrorExit does).
ProgramResult RunInChildProcess(const std::string& workingDir, const std::function<void()>& body,
                                int timeoutSeconds = 60);

/// Leaves the console (POSIX: a new session without a controlling terminal; Windows: the
/// console detached), so that no key wait of the process can block; for death tests.
void DetachFromConsole();

/// The tagsift executable under test: TAGSIFT_PROGRAM when it is set (the Windows build, say),
/// else the one built beside the tests.
const char* TagsiftBinary();

/// True when the tagsift under test is the Windows build (TAGSIFT_PROGRAM names a ".exe"), which
/// TAGSIFT_LAUNCHER ("wine") starts.
bool TagsiftIsWindowsBuild();

/// `hostPath` as the tagsift under test names it: under Wine a Linux path from the root is on
/// drive Z:, so the Windows build gets "Z:" before it; any other path stays as it is.
std::string PathForTagsift(const std::string& hostPath);

/// The command line that starts tagsift: the words of TAGSIFT_LAUNCHER when it is set, then the
/// program.
std::vector<std::string> TagsiftCommand();

/// Runs tagsift with `arguments` (without the program name) in `workingDir`.
ProgramResult RunTagsiftBinary(const std::vector<std::string>& arguments,
                               const std::string& workingDir, int timeoutSeconds = 60);

/// A program running on a pseudo-terminal: its standard streams and its console are the
/// terminal, whose output collects in `screen` (line breaks arrive as "\r\n").
struct TerminalProgram {
  pid_t pid = -1;
  int master = -1;
  std::string screen;
  int status = -1;  // exit status once WaitForExit has seen the end; -1 before, or when killed
};

/// Starts `args` in `workingDir` on a new pseudo-terminal of 80 columns and 25 rows.
bool StartOnTerminal(TerminalProgram* program, const std::vector<std::string>& args,
                     const std::string& workingDir);

/// Reads the screen until it holds `text`; false when `timeoutMs` passes first or the program
/// closes the terminal.
bool WaitForScreenText(TerminalProgram* program, const std::string& text, int timeoutMs);

/// True while the program has not ended.
bool IsRunning(TerminalProgram* program);

/// Types `key` on the terminal.
void SendKey(TerminalProgram* program, char key);

/// Types `key` every 50 ms until the program ends (a key typed before the program reads the
/// console may be discarded); returns the exit status, or -1 after killing it at `timeoutMs`.
int PressKeyUntilExit(TerminalProgram* program, char key, int timeoutMs);

/// Reads the rest of the screen and waits for the end; kills the program after `timeoutMs`.
/// Returns the exit status, or -1 when it had to be killed.
int WaitForExit(TerminalProgram* program, int timeoutMs);
