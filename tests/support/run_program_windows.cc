// Running programs from the tests on Windows: CreateProcessW with the output streams on pipes,
// standard input on NUL and no console, so that no key wait can block. A child process runs
// the test program itself again, on the one test that asked for it, up to the same call.
#include "support/run_program.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/wide_text_windows.h"

namespace {

/// `argument` quoted as the C run-time's command-line parser takes it apart again.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

/// Reads `pipe` to its end into `out`.
void Drain(HANDLE pipe, std::string* out) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) out->append(buffer, got);
}

/// The environment block of this process, with `changes` ("NAME=value", or "NAME=" to drop NAME)
/// applied.
std::wstring Environment(const std::vector<std::wstring>& changes) {
  std::vector<std::wstring> entries;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) entries.push_back(p);
  FreeEnvironmentStringsW(block);
  for (const std::wstring& change : changes) {
    std::wstring name = change.substr(0, change.find(L'=') + 1);
    std::vector<std::wstring> kept;
    for (const std::wstring& entry : entries) {
      if (_wcsnicmp(entry.c_str(), name.c_str(), name.size()) != 0) kept.push_back(entry);
    }
    entries = kept;
    if (change.size() > name.size()) entries.push_back(change);
  }
  std::wstring result;
  for (const std::wstring& entry : entries) result += entry + L'\0';
  return result + L'\0';
}

/// Runs `commandLine` in `workingDir` with `environment` (empty: this process's), its output
/// streams captured.
ProgramResult Run(const std::wstring& commandLine, const std::string& workingDir,
                  const std::wstring& environment, int timeoutSeconds) {
  ProgramResult result;
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(&outRead, &outWrite, &inheritable, 0)) return result;
  if (!CreatePipe(&errRead, &errWrite, &inheritable, 0)) {
    CloseHandle(outRead);
    CloseHandle(outWrite);
    return result;
  }
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE null = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                            OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process = {};
  std::wstring line = commandLine;
  std::wstring dir = WideFromUtf8(workingDir);
  BOOL started = CreateProcessW(
      nullptr, line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT,
      environment.empty() ? nullptr : const_cast<wchar_t*>(environment.data()),
      dir.empty() ? nullptr : dir.c_str(), &startup, &process);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
  if (started) {
    std::thread out(Drain, outRead, &result.standardOutput);
    std::thread err(Drain, errRead, &result.standardError);
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutSeconds) * 1000) ==
        WAIT_TIMEOUT) {
      result.timedOut = true;
      TerminateProcess(process.hProcess, 1);
    }
    out.join();
    err.join();
    DWORD code = 0;
    if (!result.timedOut && GetExitCodeProcess(process.hProcess, &code)) {
      result.status = static_cast<int>(code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(outRead);
  CloseHandle(errRead);
  return result;
}

/// The test under way, and how many times it has asked for a child process so far.
struct ChildCalls {
  const testing::TestInfo* test = nullptr;
  int count = 0;
};

ChildCalls& Calls() {
  static ChildCalls calls;
  return calls;
}

std::string TemporaryFile() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"tst", 0, name)) return "";
  std::wstring wide = name;
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), length, nullptr, nullptr);
  utf8.pop_back();
  return utf8;
}

std::string ReadWhole(const std::string& path) {
  std::string text;
  if (FILE* file = _wfopen(WideFromUtf8(path).c_str(), L"rb")) {
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    fclose(file);
  }
  return text;
}

}  // namespace

void DetachFromConsole() { FreeConsole(); }

ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& workingDir,
                         int timeoutSeconds) {
  if (args.empty()) return ProgramResult();
  std::wstring line;
  for (const std::string& arg : args)
    line += (line.empty() ? L"" : L" ") + Quoted(WideFromUtf8(arg));
  return Run(line, workingDir, L"", timeoutSeconds);
}

ProgramResult RunInChildProcess(const std::string& workingDir, const std::function<void()>& body,
                                int timeoutSeconds) {
  // The child is this test program again, running only the current test: every call before
  // this one returns at once there, and this one runs `body` with its output streams on the
  // files the parent reads.
  ChildCalls& calls = Calls();
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  if (test != calls.test) calls = ChildCalls{test, 0};
  const int call = calls.count++;
  if (const char* wanted = getenv("TAGSIFT_CHILD_CALL")) {
    if (atoi(wanted) != call) return ProgramResult();
    fflush(stdout);
    fflush(stderr);
    if (!freopen(getenv("TAGSIFT_CHILD_STDOUT"), "wb", stdout) ||
        !freopen(getenv("TAGSIFT_CHILD_STDERR"), "wb", stderr) ||
        !SetCurrentDirectoryW(WideFromUtf8(workingDir).c_str())) {
      _exit(126);
    }
    body();
    exit(0);
  }
  ProgramResult result;
  if (test == nullptr) return result;
  const std::string out = TemporaryFile(), err = TemporaryFile();
  wchar_t self[MAX_PATH + 1];
  GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  std::string filter = std::string(test->test_suite_name()) + "." + test->name();
  std::wstring line = Quoted(self) + L" " + Quoted(WideFromUtf8("--gtest_filter=" + filter));
  std::wstring environment = Environment(
      {L"TAGSIFT_CHILD_CALL=" + std::to_wstring(call), L"TAGSIFT_CHILD_STDOUT=" + WideFromUtf8(out),
       L"TAGSIFT_CHILD_STDERR=" + WideFromUtf8(err), L"GTEST_TOTAL_SHARDS=", L"GTEST_SHARD_INDEX=",
       L"GTEST_SHARD_STATUS_FILE="});
  ProgramResult child = Run(line, "", environment, timeoutSeconds);
  result.status = child.status;
  result.timedOut = child.timedOut;
  result.standardOutput = ReadWhole(out);
  result.standardError = ReadWhole(err);
  DeleteFileW(WideFromUtf8(out).c_str());
  DeleteFileW(WideFromUtf8(err).c_str());
  return result;
}

// Pseudo-terminals are POSIX: the tests that need them are built for POSIX hosts only.
bool StartOnTerminal(TerminalProgram*, const std::vector<std::string>&, const std::string&) {
  return false;
}
bool WaitForScreenText(TerminalProgram*, const std::string&, int) { return false; }
bool IsRunning(TerminalProgram*) { return false; }
void SendKey(TerminalProgram*, char) {}
int PressKeyUntilExit(TerminalProgram*, char, int) { return -1; }
int WaitForExit(TerminalProgram*, int) { return -1; }
