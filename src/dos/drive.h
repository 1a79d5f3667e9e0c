#pragma once
// Drives: the current drive, and where a path on a drive begins in the host file system. On a
// POSIX host the host file system is drive C: and other drives hold nothing; on Windows the drives
// are the host's own.
#include <string>

inline constexpr int kDosHostDrive = 2;  // 0 for A:, 1 for B:, 2 for C:

/// The current drive's number: 0 for A, 1 for B, and so on.
int DosCurrentDrive();

/// The host directory where a DOS path on `drive` begins: the drive's root when `fromRoot`, else
/// its current directory. False (errno ENODEV) when the drive holds nothing.
bool DosDriveStart(int drive, bool fromRoot, std::string* hostDirectory);
