#include "select/subdirectory_walk.h"

#include <cstdio>
#include <cstring>

#include "base/path_limits.h"
#include "dos/directory_identity.h"
#include "dos/find.h"
#include "select/enumeration.h"

namespace {

/// Appends `text` to the text in `buffer` of `size` bytes, as far as it fits.
void AppendCut(char* buffer, size_t size, const char* text) {
  size_t length = strlen(buffer);
  while (*text && length + 1 < size) buffer[length++] = *text++;
  buffer[length] = '\0';
}

/// True when `identity` is that of a directory on the walk's path.
bool OnWalkPath(const SubdirectoryWalk& walk, const DosDirectoryIdentity& identity) {
  for (int level = 0; level < walk.depth; ++level) {
    if (walk.levels[level].device == identity.device &&
        walk.levels[level].inode == identity.inode) {
      return true;
    }
  }
  return false;
}

/// Appends `name` and "\" to the walk buffer, which ends at `end`. False, with the buffer as
/// it was, when the result would pass the DOS limits: the directory is then reported, as far
/// as its path fits in a DOS path, and never cut into another name.
bool EnterName(size_t end, const char* name, Enumeration* enumeration) {
  char* walkBuffer = enumeration->walk.path;
  walkBuffer[end] = '\0';
  char path[kDosPathSize + kDosFileNameSize] = "";
  for (const char* part : {static_cast<const char*>(walkBuffer), name, "\\"}) {
    AppendCut(path, sizeof path, part);
  }
  if (!WithinDosPathLimits(path)) {
    char message[kDosPathSize + 64];
    snprintf(message, sizeof message, "\n%.*s -- Path too long, directory skipped\n",
             kDosPathSize - 1, path);
    enumeration->found->Message(message);
    return false;
  }
  strcpy(walkBuffer, path);
  return true;
}

void WalkLevel(Enumeration* enumeration);

/// Enumerates the directory in the walk's path and walks below it, unless it is on the walk's
/// path already.
void VisitDirectory(Enumeration* enumeration) {
  SubdirectoryWalk& walk = enumeration->walk;
  // A directory that cannot be identified cannot be searched either.
  DosDirectoryIdentity identity;
  if (!DosDirectoryIdentityOf(walk.path, &identity) || OnWalkPath(walk, identity)) return;
  if (walk.depth > kMaxWalkDepth) return;
  walk.levels[walk.depth++] = identity;
  char subSpec[kDosPathSize];
  DosMergePath(subSpec, nullptr, walk.path, walk.spec.name, walk.spec.ext);
  EnumerateDirectorySpec(subSpec, enumeration);
  WalkLevel(enumeration);
  --walk.depth;
}

/// Visits every subdirectory of the directory in the walk's path, in directory order.
void WalkLevel(Enumeration* enumeration) {
  char* walkBuffer = enumeration->walk.path;
  size_t end = strlen(walkBuffer);
  char pattern[kDosPathSize] = "";
  AppendCut(pattern, sizeof pattern, walkBuffer);
  AppendCut(pattern, sizeof pattern, "*.*");
  DosFindData find;
  for (bool found = DosFindFirst(pattern, kDosAttrDirectory, &find); found;
       found = DosFindNext(&find)) {
    if (!(find.attributes & kDosAttrDirectory) || find.name[0] == '.') continue;
    if (EnterName(end, find.name, enumeration)) VisitDirectory(enumeration);
    walkBuffer[end] = '\0';
  }
}

}  // namespace

void WalkSubdirectories(const char* directory, const char* spec, Enumeration* enumeration) {
  SubdirectoryWalk& walk = enumeration->walk;
  walk.path[0] = '\0';
  AppendCut(walk.path, sizeof walk.path, directory);
  DosUpperCase(walk.path);
  DosSplitPath(spec, &walk.spec);
  walk.depth = 0;
  DosDirectoryIdentity start;
  if (DosDirectoryIdentityOf(walk.path, &start)) walk.levels[walk.depth++] = start;
  WalkLevel(enumeration);
}
