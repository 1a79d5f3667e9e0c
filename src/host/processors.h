#pragma once
// The processors the process may run on.

/// How many processors the process may run on (its affinity, where the host has one); at
/// least 1.
int UsableProcessorCount();
