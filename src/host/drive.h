#pragma once
// Drives: the current drive, and where a path on a drive begins in the host file system. On a
// POSIX host the host file system, or the folder set to stand for C:\, is drive C: and other
// drives hold nothing; on Windows the drives are the host's own.
#include <string>

inline constexpr int kDosHostDrive = 2;      // 0 for A:, 1 for B:, 2 for C:
inline constexpr int kDosCurrentDrive = -1;  // a path that names no drive

/// Sets the host folder that stands for C:\ (on a POSIX host the host root "/" until set), so
/// that a folder, an archive say, can be presented as the drive. Set once at start-up, before any
/// path is resolved; an empty name keeps the host root.
void SetDriveCFolder(const std::string& hostFolder);

/// The host folder that stands for C:\.
const std::string& DriveCFolder();

/// The current drive's number: 0 for A, 1 for B, and so on.
int DosCurrentDrive();

/// The host directory where a DOS path on `drive` (or kDosCurrentDrive) begins: the drive's root
/// when `fromRoot`, else its current directory. False (errno ENODEV) when the drive holds nothing.
bool DosDriveStart(int drive, bool fromRoot, std::string* hostDirectory);
