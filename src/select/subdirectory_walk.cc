#include "select/subdirectory_walk.h"

#include <cstdio>
#include <cstring>

#include "base/path_limits.h"
#include "dos/directory_identity.h"
#include "dos/find.h"
#include "extract/classic_drawing.h"
#include "select/enumeration.h"

char walkBuffer[kDosPathSize];

namespace {

// Every level adds at least a one-character name and its "\" to a directory part of at most
// 65 characters, so the walk's path holds at most this many directories besides its start.
constexpr int kMaxWalkDepth = (kDosDirSize - 1) / 2;

/// The directories from the walk's start down to the one it is in.
DosDirectoryIdentity walkPath[kMaxWalkDepth + 1];
int walkDepth = 0;

/// The name and extension the walk looks for in every directory.
DosPathParts walkSpec;

/// Appends `text` to the text in `buffer` of `size` bytes, as far as it fits.
void AppendCut(char* buffer, size_t size, const char* text) {
  size_t length = strlen(buffer);
  while (*text && length + 1 < size) buffer[length++] = *text++;
  buffer[length] = '\0';
}

/// True when `identity` is that of a directory on the walk's path.
bool OnWalkPath(const DosDirectoryIdentity& identity) {
  for (int level = 0; level < walkDepth; ++level) {
    if (walkPath[level].device == identity.device && walkPath[level].inode == identity.inode) {
      return true;
    }
  }
  return false;
}

/// Appends `name` and "\" to the walk buffer, which ends at `end`. False, with the buffer as
/// it was, when the result would pass the DOS limits: the directory is then reported, as far
/// as its path fits in a DOS path, and never cut into another name.
bool EnterName(size_t end, const char* name, DrawingEngine* engine) {
  walkBuffer[end] = '\0';
  char path[kDosPathSize + kDosFileNameSize] = "";
  for (const char* part : {static_cast<const char*>(walkBuffer), name, "\\"}) {
    AppendCut(path, sizeof path, part);
  }
  if (!WithinDosPathLimits(path)) {
    char message[kDosPathSize + 64];
    snprintf(message, sizeof message, "\n%.*s -- Path too long, directory skipped\n",
             kDosPathSize - 1, path);
    SubmitEnumeratedMessage(engine, message);
    return false;
  }
  strcpy(walkBuffer, path);
  return true;
}

void WalkLevel(DrawingEngine* engine);

/// Enumerates the directory in the walk buffer and walks below it, unless it is on the walk's
/// path already.
void VisitDirectory(DrawingEngine* engine) {
  // A directory that cannot be identified cannot be searched either.
  DosDirectoryIdentity identity;
  if (!DosDirectoryIdentityOf(walkBuffer, &identity) || OnWalkPath(identity)) return;
  if (walkDepth > kMaxWalkDepth) return;
  walkPath[walkDepth++] = identity;
  char subSpec[kDosPathSize];
  DosMergePath(subSpec, nullptr, walkBuffer, walkSpec.name, walkSpec.ext);
  EnumerateDirectorySpec(subSpec, engine);
  WalkLevel(engine);
  --walkDepth;
}

/// Visits every subdirectory of the directory in the walk buffer, in directory order.
void WalkLevel(DrawingEngine* engine) {
  size_t end = strlen(walkBuffer);
  char pattern[kDosPathSize] = "";
  AppendCut(pattern, sizeof pattern, walkBuffer);
  AppendCut(pattern, sizeof pattern, "*.*");
  DosFindData find;
  for (bool found = DosFindFirst(pattern, kDosAttrDirectory, &find); found;
       found = DosFindNext(&find)) {
    if (!(find.attributes & kDosAttrDirectory) || find.name[0] == '.') continue;
    if (EnterName(end, find.name, engine)) VisitDirectory(engine);
    walkBuffer[end] = '\0';
  }
}

}  // namespace

void WalkSubdirectories(const char* directory, const char* spec, DrawingEngine* engine) {
  walkBuffer[0] = '\0';
  AppendCut(walkBuffer, sizeof walkBuffer, directory);
  DosUpperCase(walkBuffer);
  DosSplitPath(spec, &walkSpec);
  walkDepth = 0;
  DosDirectoryIdentity start;
  if (DosDirectoryIdentityOf(walkBuffer, &start)) walkPath[walkDepth++] = start;
  WalkLevel(engine);
}
