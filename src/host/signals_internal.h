#pragma once
// What the host's interrupt handler reaches of the guarded files: the walks over them use only
// lock-free atomic loads, so a signal handler may call them.
#include "host/signals.h"

/// The length a guarded file of `size` bytes is cut back to, to end in its last whole line; -1
/// when it ends in one already.
int64_t WholeLinesLength(const WholeLineMarks& marks, int64_t size);

/// Calls `cut` with the marks of every file guarded by GuardWholeLines.
void ForEachGuardedFile(void (*cut)(const WholeLineMarks& marks));

/// Calls `remove` with the path of every file guarded by GuardTemporaryFile.
void ForEachTemporaryFile(void (*remove)(const char* path));
