#include "select/enumeration.h"

#include <algorithm>
#include <cstring>

#include "dos/find.h"
#include "select/drawing_spec.h"
#include "select/subdirectory_mark.h"
#include "select/subdirectory_walk.h"

namespace {

/// Hands every ordinary file that matches the current specification to the run, once the
/// captured drive and directory describe it.
void EnumerateCapturedSpec(Enumeration* enumeration) {
  // Both validations only rebuild: the specification passed when it was parsed, and a file
  // found by it has its name and extension.
  const CapturedSpec& captured = enumeration->captured;
  ValidateSpec(enumeration->currentSpec, captured, &enumeration->offendingName);
  DosFindData find;
  if (!DosFindFirst(enumeration->currentSpec, 0, &find)) return;
  // A drawing's path is the captured drive and directory and its DOS name, as the validation
  // rebuilds it: the DOS name is upper case, a name and a dot and its extension.
  char directory[kDosPathSize];
  DosMergePath(directory, captured.drive, captured.dir, "", "");
  const size_t directoryLength = strlen(directory);
  do {
    char* path = enumeration->currentDrawingPath;
    const char* dot = strrchr(find.name, '.');
    if (dot != nullptr && dot != find.name &&
        (strcmp(dot, ".DWG") == 0 || strcmp(dot, ".BAK") == 0)) {
      memcpy(path, directory, directoryLength);
      const size_t room = static_cast<size_t>(kDosPathSize - 1) - directoryLength;
      const size_t length = std::min(strlen(find.name), room);
      memcpy(path + directoryLength, find.name, length);
      path[directoryLength + length] = '\0';
    } else {
      DosCopyPath(path, find.name);
      ValidateSpec(path, captured, &enumeration->offendingName);
    }
    enumeration->found->Drawing(path, find.hostPath);
  } while (DosFindNext(&find));
}

}  // namespace

void EnumerateSpecs(const DrawingSpecList* list, Enumeration* enumeration) {
  for (const std::string& spec : list->specs) {
    char plain[kDosPathSize];
    const bool walkSubdirectories = TakeSubdirectoryMark(spec.c_str(), spec.size(), plain);
    EnumerateSpec(plain, enumeration);
    if (walkSubdirectories) {
      char directory[kDosPathSize];
      DosMergePath(directory, enumeration->captured.drive, enumeration->captured.dir, "", "");
      WalkSubdirectories(directory, plain, enumeration);
    }
  }
}

void EnumerateSpec(const char* spec, Enumeration* enumeration) {
  DosCopyPath(enumeration->currentSpec, spec);
  CaptureDriveDir(enumeration->currentSpec, &enumeration->captured);
  EnumerateCapturedSpec(enumeration);
}

void EnumerateDirectorySpec(const char* spec, Enumeration* enumeration) {
  char* current = enumeration->currentSpec;
  DosCopyPath(current, spec);
  DosUpperCase(current);
  DosPathParts parts;
  DosSplitPath(current, &parts);
  strcpy(enumeration->captured.drive, parts.drive);
  strcpy(enumeration->captured.dir, parts.dir);
  EnumerateCapturedSpec(enumeration);
}
