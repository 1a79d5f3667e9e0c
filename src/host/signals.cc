// The files the interrupt handler looks after: a few slots of lock-free atomics, which the run
// fills and empties and the handler only reads.
#include "host/signals_internal.h"

namespace {

// The slots of the streams and files the interrupt handler cleans up after: each taken and
// given back (atomically) by the thread that owns its stream or file, read by the handler.
constexpr int kGuardSlots = 4;
std::atomic<WholeLineMarks*> guarded[kGuardSlots];

constexpr int kTemporarySlots = 4;
std::atomic<const char*> temporaryFiles[kTemporarySlots];

static_assert(std::atomic<int64_t>::is_always_lock_free, "the handler reads the marks");
static_assert(std::atomic<WholeLineMarks*>::is_always_lock_free, "the handler reads the slots");
static_assert(std::atomic<const char*>::is_always_lock_free, "the handler reads the slots");

}  // namespace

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

int64_t WholeLinesLength(const WholeLineMarks& marks, int64_t size) {
  const int64_t cut =
      size >= marks.writeEnd.load() ? marks.lineEndIfWritten.load() : marks.lineEnd.load();
  return cut >= 0 && cut < size ? cut : -1;
}

void ForEachGuardedFile(void (*cut)(const WholeLineMarks& marks)) {
  for (std::atomic<WholeLineMarks*>& slot : guarded) {
    const WholeLineMarks* marks = slot.load();
    if (marks != nullptr) cut(*marks);
  }
}

void ForEachTemporaryFile(void (*remove)(const char* path)) {
  for (std::atomic<const char*>& slot : temporaryFiles) {
    const char* path = slot.load();
    if (path != nullptr) remove(path);
  }
}
