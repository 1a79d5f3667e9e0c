// Signals on POSIX hosts: SIGPIPE ignored, so that a write to a pipe without a reader fails with
// EPIPE; SIGINT, SIGTERM and SIGHUP caught by a handler that uses only async-signal-safe calls
// (fstat, ftruncate, tcsetattr, raise) on values kept in lock-free atomics.
#include "dos/signals.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/console.h"

namespace {

constexpr int kGuardSlots = 4;
std::atomic<WholeLineMarks*> guarded[kGuardSlots];

constexpr int kTemporarySlots = 4;
std::atomic<const char*> temporaryFiles[kTemporarySlots];

static_assert(std::atomic<int64_t>::is_always_lock_free, "the handler reads the marks");
static_assert(std::atomic<WholeLineMarks*>::is_always_lock_free, "the handler reads the slots");

void CutToWholeLines(const WholeLineMarks& marks) {
  const int handle = marks.handle.load();
  struct stat status;
  if (handle < 0 || fstat(handle, &status) != 0) return;
  const int64_t size = status.st_size;
  const int64_t cut =
      size >= marks.writeEnd.load() ? marks.lineEndIfWritten.load() : marks.lineEnd.load();
  if (cut >= 0 && cut < size) (void)ftruncate(handle, cut);
}

void CutGuardedFilesToWholeLines() {
  for (std::atomic<WholeLineMarks*>& slot : guarded) {
    const WholeLineMarks* marks = slot.load();
    if (marks != nullptr) CutToWholeLines(*marks);
  }
}

void RemoveTemporaryFiles() {
  for (std::atomic<const char*>& slot : temporaryFiles) {
    const char* path = slot.load();
    if (path != nullptr) (void)unlink(path);
  }
}

extern "C" void OnInterrupt(int signalNumber) {
  CutGuardedFilesToWholeLines();
  RemoveTemporaryFiles();
  ConsoleRestoreAfterSignal();
  // The handler was reset to the default on entry and the signal is not held back in it: the
  // process ends here, as the signal would have ended it.
  raise(signalNumber);
}

}  // namespace

void SetUpSignals() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);

  constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP};
  for (int caught : kCaught) {
    // A signal ignored when the process started (a job started with nohup) stays ignored.
    struct sigaction before;
    if (sigaction(caught, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    // The others wait while the handler runs; the caught one is not held back in it.
    struct sigaction interrupt = {};
    interrupt.sa_handler = OnInterrupt;
    sigemptyset(&interrupt.sa_mask);
    for (int other : kCaught)
      if (other != caught) sigaddset(&interrupt.sa_mask, other);
    interrupt.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(caught, &interrupt, nullptr);
  }
}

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
