#pragma once
// The current drive. The host file system is drive C:; other drives hold nothing.

inline constexpr int kDosHostDrive = 2;  // 0 for A:, 1 for B:, 2 for C:

/// The current drive's number: 0 for A, 1 for B, and so on. Always kDosHostDrive here.
int DosCurrentDrive();
