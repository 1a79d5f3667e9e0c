#pragma once
// Replacing a host file whole: a new file is written beside the one it replaces and renamed over
// it at the end, so that the old file stays as it was until the new one is complete. Host paths
// are UTF-8. A failed call leaves its reason in errno.
#include <string>

/// The path to write `hostPath` through: a symbolic link is followed to the file it names, so
/// that the link stays and its target is replaced; any other path is kept.
std::string HostReplacementTarget(const std::string& hostPath);

/// Creates a new empty file with a unique hidden name in the folder of `hostPath`, open for
/// writing, with the permissions that `hostPath` has, or those of a new file when it does not
/// exist. Its path goes to `temporaryPath`. The handle, or -1.
int CreateHostFileBeside(const std::string& hostPath, std::string* temporaryPath);

/// Writes what the host holds of the open file out to the disk; false when it cannot.
bool SyncHostFile(int handle);

/// Renames `fromPath` to `toPath`, replacing the file there in one step.
bool ReplaceHostFile(const std::string& fromPath, const std::string& toPath);

/// Renames `fromPath` to `toPath` only when nothing is at `toPath` (errno EEXIST otherwise), in
/// one step, so that a file made there meanwhile is never replaced.
bool PlaceNewHostFile(const std::string& fromPath, const std::string& toPath);

/// Removes the file `hostPath`.
bool RemoveHostFile(const std::string& hostPath);

/// The handle of standard output, for the host file calls.
int StandardOutputHandle();
