#pragma once
// How many more files the process may open at once.

/// The files the process may still open: its limit (RLIMIT_NOFILE on POSIX hosts, the C
/// runtime's table on Windows) less those open now; at least 0.
int FreeFileHandles();
