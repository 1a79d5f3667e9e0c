// Signals on Windows: there is no SIGPIPE (a write to a pipe without a reader fails), and Ctrl-C,
// Ctrl-Break and the closing of the console window reach a console control handler, which runs
// on a thread of its own. It first takes the lock that each guarded write and each held step
// holds (waiting a few seconds at most, for a write that never ends), so that no write is under
// way while it cuts the guarded files back to their last whole line; it removes the guarded
// temporaries, puts the console back and ends the process itself, lock held, so that no write
// comes after the cut.
#include "host/signals.h"

#include <io.h>
#include <windows.h>

#include "host/console.h"
#include "host/signals_internal.h"
#include "host/wide_text_windows.h"

namespace {

// Held by a guarded write or a held step, on any thread, and by the console's control handler
// thread while it cleans up; recursive.
CRITICAL_SECTION writeLock;

constexpr DWORD kLongestWait = 3000;  // ms the handler waits for a write to end

void CutToWholeLines(const WholeLineMarks& marks) {
  const int descriptor = marks.handle.load();
  if (descriptor < 0) return;
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  LARGE_INTEGER size;
  if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size)) return;
  const int64_t cut = WholeLinesLength(marks, size.QuadPart);
  if (cut < 0) return;
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = cut;
  SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end);
}

// A folder (guarded after the files in it) is removed once they are.
void RemoveTemporaryFile(const char* path) {
  const std::wstring wide = WideHostPath(path);
  if (!DeleteFileW(wide.c_str())) RemoveDirectoryW(wide.c_str());
}

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  for (DWORD waited = 0; !TryEnterCriticalSection(&writeLock) && waited < kLongestWait;
       waited += 10) {
    Sleep(10);
  }
  ForEachGuardedFile(CutToWholeLines);
  ForEachTemporaryFile(RemoveTemporaryFile);
  ConsoleRestoreAfterSignal();
  // As the default handling ends it, but without running the process's exit hooks, which would
  // write again.
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

struct LockSetUp {
  LockSetUp() { InitializeCriticalSection(&writeLock); }
} lockSetUp;

}  // namespace

void SetUpSignals() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

void HoldInterrupts() { EnterCriticalSection(&writeLock); }
void ReleaseInterrupts() { LeaveCriticalSection(&writeLock); }
void BeginGuardedWrite() { EnterCriticalSection(&writeLock); }
void EndGuardedWrite() { LeaveCriticalSection(&writeLock); }
void BeginStartingWorkers() {}
void EndStartingWorkers() {}
