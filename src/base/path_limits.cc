/*
 * Measures the whole path first, then its directory part, scanning past a drive prefix for the
 * last separator; a path without one has directory length 0.
 */
#include "base/path_limits.h"

#include <cstring>

#include "dos/path.h"

bool WithinDosPathLimits(const char* path) {
  size_t length = strlen(path);
  if (length > static_cast<size_t>(kDosPathSize - 1)) return false;
  const char* dir = length >= 2 && path[1] == ':' ? path + 2 : path;
  const char* lastSeparator = nullptr;
  for (const char* at = dir; *at; ++at) {
    if (*at == '\\' || *at == '/') lastSeparator = at;
  }
  size_t dirLength = lastSeparator ? static_cast<size_t>(lastSeparator - dir) + 1 : 0;
  return dirLength <= static_cast<size_t>(kDosDirSize - 1);
}
