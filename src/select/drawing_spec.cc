#include "select/drawing_spec.h"

#include <cstring>

#include "base/path_limits.h"
#include "dos/find.h"
#include "host/host.h"

namespace {

/// Appends `tail` to `path` (kDosPathSize bytes); false, with `path` unchanged, when the
/// result would pass the DOS path limits.
bool AppendToPath(char* path, const char* tail) {
  size_t length = strlen(path);
  size_t tailLength = strlen(tail);
  if (length + tailLength > static_cast<size_t>(kDosPathSize - 1)) return false;
  memcpy(path + length, tail, tailLength + 1);
  if (WithinDosPathLimits(path)) return true;
  path[length] = '\0';
  return false;
}

/// Turns a directory into its drawings: "\" unless `path` ends in "\" or ":", then "*.DWG".
bool AppendDirectoryPattern(char* path) {
  size_t length = strlen(path);
  bool bare = length > 0 && (path[length - 1] == '\\' || path[length - 1] == ':');
  return AppendToPath(path, bare ? "*.DWG" : "\\*.DWG");
}

/// The length of what DosMergePath makes of `parts`, before any cut.
size_t MergedLength(const DosPathParts& parts) {
  size_t dirLength = strlen(parts.dir);
  bool dirNeedsSeparator =
      dirLength > 0 && parts.dir[dirLength - 1] != '\\' && parts.dir[dirLength - 1] != '/';
  bool extNeedsDot = parts.ext[0] && parts.ext[0] != '.';
  return strlen(parts.drive) + dirLength + dirNeedsSeparator + strlen(parts.name) + extNeedsDot +
         strlen(parts.ext);
}

}  // namespace

bool NamesDirectory(const char* path) {
  // The "." and ".." entries that a wildcard finds first do not make it a directory: "*.*" stays
  // a pattern of files. A path that ends in "." or ".." completes to the same pattern anyway.
  DosFindData find;
  return DosFindFirst(path, kDosAttrDirectory, &find) && (find.attributes & kDosAttrDirectory) &&
         find.name[0] != '.';
}

void CaptureDriveDir(const char* spec, CapturedSpec* captured) {
  char copy[kDosPathSize];
  DosCopyPath(copy, spec);
  // A directory too deep for its pattern keeps its own parts; ApplySpecDefaults rejects it.
  if (NamesDirectory(copy)) AppendDirectoryPattern(copy);
  DosUpperCase(copy);
  DosPathParts parts;
  DosSplitPath(copy, &parts);
  char* drive = captured->drive;
  strcpy(drive, parts.drive);
  strcpy(captured->dir, parts.dir);
  if (drive[0] < 'A' || drive[0] > 'Z') {
    drive[0] = static_cast<char>('A' + CurrentHost().CurrentDrive());
    drive[1] = ':';
    drive[2] = '\0';
  }
}

bool ApplySpecDefaults(char* spec) {
  char work[kDosPathSize];
  DosCopyPath(work, spec);
  DosUpperCase(work);
  if (!WithinDosPathLimits(work)) return false;
  DosPathParts parts;
  DosSplitPath(work, &parts);
  if (!parts.dir[0] && !parts.name[0] && !parts.ext[0]) {  // a bare drive such as "C:"
    if (!AppendToPath(work, ".\\*.DWG")) return false;
    DosSplitPath(work, &parts);
  }
  // A wildcard name is tested as a directory with the default extension, so that "*" is not
  // taken for the first subdirectory it finds; the parts stay as split. A test text beyond the
  // path limits names nothing.
  bool testable = parts.name[0] != '*' || AppendToPath(work, ".DWG");
  if (testable && NamesDirectory(work)) {
    if (!AppendDirectoryPattern(work)) return false;
    DosUpperCase(work);
    DosSplitPath(work, &parts);
  }
  if (!parts.name[0]) strcpy(parts.name, "*");
  if (!parts.ext[0]) strcpy(parts.ext, ".DWG");
  if (MergedLength(parts) > static_cast<size_t>(kDosPathSize - 1)) return false;
  DosMergePath(spec, parts.drive, parts.dir, parts.name, parts.ext);
  return true;
}

int ValidateSpec(char* spec, const CapturedSpec& captured, const char** offendingName) {
  DosUpperCase(spec);
  DosPathParts parts;
  DosSplitPath(spec, &parts);
  int code = 0;
  bool namesDeeperDirectory = parts.dir[0] && strcmp(parts.dir, "\\") != 0;
  if (namesDeeperDirectory && NamesDirectory(spec)) {
    code = 7;
  } else if (!parts.name[0]) {
    code = 1;
  } else if (!parts.ext[0]) {
    strcpy(parts.ext, ".DWG");
  } else if (strcmp(parts.ext, ".DWG") != 0 && strcmp(parts.ext, ".BAK") != 0) {
    code = 2;  // the extension is upper case by now, and a wildcard in it is rejected here
  }
  if (code != 0) {
    *offendingName = spec;
    return code;
  }
  DosMergePath(spec, captured.drive, captured.dir, parts.name, parts.ext);
  return 0;
}
