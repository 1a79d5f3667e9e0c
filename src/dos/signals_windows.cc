// Signals on Windows: there is no SIGPIPE (a write to a pipe without a reader fails), and Ctrl-C,
// Ctrl-Break and the closing of the console window reach a console control handler, which runs
// on a thread of its own: it cuts the guarded files back to their last whole line and puts the
// console back, and the default handling then ends the process.
#include "dos/signals.h"

#include <io.h>
#include <windows.h>

#include "dos/console.h"
#include "dos/wide_text_windows.h"

namespace {

constexpr int kGuardSlots = 4;
std::atomic<WholeLineMarks*> guarded[kGuardSlots];

constexpr int kTemporarySlots = 4;
std::atomic<const char*> temporaryFiles[kTemporarySlots];

void CutToWholeLines(const WholeLineMarks& marks) {
  const int descriptor = marks.handle.load();
  if (descriptor < 0) return;
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  LARGE_INTEGER size;
  if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size)) return;
  const int64_t cut =
      size.QuadPart >= marks.writeEnd.load() ? marks.lineEndIfWritten.load() : marks.lineEnd.load();
  if (cut < 0 || cut >= size.QuadPart) return;
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = cut;
  SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end);
}

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  for (std::atomic<WholeLineMarks*>& slot : guarded) {
    const WholeLineMarks* marks = slot.load();
    if (marks != nullptr) CutToWholeLines(*marks);
  }
  for (std::atomic<const char*>& slot : temporaryFiles) {
    const char* path = slot.load();
    if (path != nullptr) DeleteFileW(WideHostPath(path).c_str());
  }
  ConsoleRestoreAfterSignal();
  return FALSE;  // the next handler, the default one, ends the process
}

}  // namespace

void SetUpSignals() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool GuardWholeLines(WholeLineMarks* marks) {
  for (std::atomic<WholeLineMarks*>& slot : guarded) {
    WholeLineMarks* empty = nullptr;
    if (slot.compare_exchange_strong(empty, marks)) return true;
  }
  return false;
}

void UnguardWholeLines(WholeLineMarks* marks) {
  for (std::atomic<WholeLineMarks*>& slot : guarded) {
    WholeLineMarks* expected = marks;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

bool GuardTemporaryFile(const char* path) {
  for (std::atomic<const char*>& slot : temporaryFiles) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, path)) return true;
  }
  return false;
}

void UnguardTemporaryFile(const char* path) {
  for (std::atomic<const char*>& slot : temporaryFiles) {
    const char* expected = path;
    slot.compare_exchange_strong(expected, nullptr);
  }
}
