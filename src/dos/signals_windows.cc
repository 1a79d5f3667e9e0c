// Signals on Windows: there is no SIGPIPE (a write to a pipe without a reader fails), and Ctrl-C,
// Ctrl-Break and the closing of the console window reach a console control handler, which runs
// on a thread of its own: it cuts the guarded files back to their last whole line and puts the
// console back, and the default handling then ends the process.
#include "dos/signals.h"

#include <io.h>
#include <windows.h>

#include "dos/console.h"
#include "dos/signals_internal.h"
#include "dos/wide_text_windows.h"

namespace {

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

void RemoveTemporaryFile(const char* path) { DeleteFileW(WideHostPath(path).c_str()); }

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  ForEachGuardedFile(CutToWholeLines);
  ForEachTemporaryFile(RemoveTemporaryFile);
  ConsoleRestoreAfterSignal();
  return FALSE;  // the next handler, the default one, ends the process
}

}  // namespace

void SetUpSignals() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }
