// Signals on POSIX hosts: SIGPIPE ignored, so that a write to a pipe without a reader fails with
// EPIPE; SIGINT, SIGTERM and SIGHUP caught by a handler that uses only async-signal-safe calls
// (fstat, ftruncate, tcsetattr, raise) on values kept in lock-free atomics.
#include "host/signals.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/console.h"
#include "host/signals_internal.h"

namespace {

void CutToWholeLines(const WholeLineMarks& marks) {
  const int handle = marks.handle.load();
  struct stat status;
  if (handle < 0 || fstat(handle, &status) != 0) return;
  const int64_t cut = WholeLinesLength(marks, status.st_size);
  if (cut >= 0) (void)ftruncate(handle, cut);
}

// A folder (guarded after the files in it) is removed once they are.
void RemoveTemporaryFile(const char* path) {
  if (unlink(path) != 0) (void)rmdir(path);
}

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t CaughtSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int caught : kCaught) sigaddset(&set, caught);
  return set;
}

// The holds of the signals, kept by the front end's thread alone.
int holdDepth = 0;
sigset_t heldBefore;
// The mask of a thread that starts workers, kept by each its own: the run's thread starts the
// engine's workers while a worker starts the helpers of a big drawing.
thread_local sigset_t workersBefore;

extern "C" void OnInterrupt(int signalNumber) {
  // The calls below may fail (unlink on a guarded folder does, by design): the interrupted code
  // finds errno as it left it.
  const int interruptedErrno = errno;
  ForEachGuardedFile(CutToWholeLines);
  ForEachTemporaryFile(RemoveTemporaryFile);
  ConsoleRestoreAfterSignal();
  errno = interruptedErrno;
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

void HoldInterrupts() {
  if (holdDepth++ > 0) return;
  const sigset_t caught = CaughtSignals();
  pthread_sigmask(SIG_BLOCK, &caught, &heldBefore);
}

void ReleaseInterrupts() {
  if (holdDepth == 0 || --holdDepth > 0) return;
  pthread_sigmask(SIG_SETMASK, &heldBefore, nullptr);
}

void BeginGuardedWrite() {}
void EndGuardedWrite() {}

void BeginStartingWorkers() {
  const sigset_t caught = CaughtSignals();
  pthread_sigmask(SIG_BLOCK, &caught, &workersBefore);
}

void EndStartingWorkers() { pthread_sigmask(SIG_SETMASK, &workersBefore, nullptr); }
