#pragma once
// Which host directory a DOS path leads to, so that a walk over directories can tell one that
// it reaches a second time through a symbolic link.
#include <cstdint>

/// The identity of a host directory: its device and inode numbers.
struct DosDirectoryIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
};

/// Fills `identity` for the directory that `dosPath` names ("C:WORK\", "C:"); false when it
/// names no directory.
bool DosDirectoryIdentityOf(const char* dosPath, DosDirectoryIdentity* identity);
