#pragma once
// Paths longer than one host call takes (PATH_MAX): the folders on the way are opened a stretch
// at a time, each relative to the one before, so that the call is made on a short rest relative
// to the last of them. A path of any length reaches its file as the kernel would resolve it.
#include <string>

/// Where a path is reached from: `folder` (AT_FDCWD when the path is short enough as it is) and
/// `rest`, the path relative to it.
struct ReachedPath {
  int folder = -100;  // AT_FDCWD
  std::string rest;
};

/// Opens the folders that lead to the last stretch of `path`; false (errno set) when one of them
/// cannot be opened. LeaveReachedPath closes what it opened.
bool ReachHostPath(const std::string& path, ReachedPath* reached);

/// Closes the folder ReachHostPath opened, keeping errno.
void LeaveReachedPath(ReachedPath* reached);
