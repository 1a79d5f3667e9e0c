#pragma once
// Signals from outside the run. Screen output that no one reads any more (a pipe whose reader
// has gone) fails instead of ending the process. An interrupt, a termination request or a
// hang-up cuts each guarded file back to its last whole line, removes each guarded temporary
// file, and puts the console back as it was before the process ends as the signal asks.
#include <atomic>
#include <cstdint>

/// What the interrupt handler needs to cut a file back to its last whole line, whenever it
/// comes: the file's handle and, around each write, where the file ends once the write under way
/// is done and where the last whole line ends before and after that write. The writer sets
/// writeEnd first, then lineEndIfWritten, writes, then lineEnd; a file shorter than writeEnd is
/// cut to lineEnd, one that reached it to lineEndIfWritten.
struct WholeLineMarks {
  std::atomic<int> handle{-1};
  std::atomic<int64_t> writeEnd{0};
  std::atomic<int64_t> lineEndIfWritten{0};
  std::atomic<int64_t> lineEnd{0};
};

/// Installs the handling of the signals. Called once at start-up.
void SetUpSignals();

/// Holds back an interrupt, a termination request and a hang-up on the calling thread until
/// ReleaseInterrupts (the calls nest): the handler then finds each step it guards either not
/// begun or done (a temporary made and guarded, a file given its name). On Windows the handler,
/// on a thread of its own, waits a few seconds at most.
void HoldInterrupts();
void ReleaseInterrupts();

/// Around each write to a guarded file: the handler never cuts the file while a write to it is
/// under way on another thread (Windows), nor does the write go on after the cut. Nothing on
/// POSIX, where the handler runs on the writing thread, between its calls.
void BeginGuardedWrite();
void EndGuardedWrite();

/// Called around starting the threads that read the drawings: the threads hold every signal
/// the handler takes, so that it always runs on the thread that writes the files (POSIX).
void BeginStartingWorkers();
void EndStartingWorkers();

/// Puts the file of `marks` under the interrupt handler; false when no more files can be
/// guarded.
bool GuardWholeLines(WholeLineMarks* marks);

/// Takes the file of `marks` from the interrupt handler, before its handle is closed.
void UnguardWholeLines(WholeLineMarks* marks);

/// Has the interrupt handler remove the file at the host path `path`, a file being written under
/// a temporary name that must not outlive a run cut short, or a temporary folder, which is
/// removed when it is empty by then (guard the files in it first: they are removed in the order
/// they were guarded). `path` stays valid and unchanged until it is unguarded. False when no more
/// files can be guarded.
bool GuardTemporaryFile(const char* path);

/// Takes `path` from the interrupt handler.
void UnguardTemporaryFile(const char* path);
