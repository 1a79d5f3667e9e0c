#include "select/enumeration.h"

#include <cstring>

#include "base/run_state.h"
#include "dos/find.h"
#include "extract/classic_drawing.h"
#include "select/drawing_spec.h"
#include "select/subdirectory_mark.h"
#include "select/subdirectory_walk.h"

char currentSpec[kDosPathSize];
char currentDrawingPath[kDosPathSize];

namespace {

/// Runs the drawing pass on every ordinary file that matches currentSpec, once capturedDrive
/// and capturedDir describe it.
void EnumerateCapturedSpec() {
  // Both validations only rebuild: the specification passed when it was parsed, and a file
  // found by it has its name and extension.
  ValidateSpec(currentSpec);
  DosFindData find;
  if (!DosFindFirst(currentSpec, 0, &find)) return;
  do {
    DosCopyPath(currentDrawingPath, find.name);
    ValidateSpec(currentDrawingPath);
    ProcessEnumeratedDrawing(currentDrawingPath);
  } while (DosFindNext(&find));
}

}  // namespace

void EnumerateSpecs(const DrawingSpecList* list) {
  for (const std::string& spec : list->specs) {
    char plain[kDosPathSize];
    extractSettings.walkSubdirectories = TakeSubdirectoryMark(spec.c_str(), spec.size(), plain);
    EnumerateSpec(plain);
    if (extractSettings.walkSubdirectories) {
      char directory[kDosPathSize];
      DosMergePath(directory, capturedDrive, capturedDir, "", "");
      WalkSubdirectories(directory, plain);
    }
  }
  extractSettings.walkSubdirectories = false;
}

void EnumerateSpec(const char* spec) {
  DosCopyPath(currentSpec, spec);
  CaptureDriveDir(currentSpec);
  EnumerateCapturedSpec();
}

void EnumerateDirectorySpec(const char* spec) {
  DosCopyPath(currentSpec, spec);
  DosUpperCase(currentSpec);
  DosPathParts parts;
  DosSplitPath(currentSpec, &parts);
  strcpy(capturedDrive, parts.drive);
  strcpy(capturedDir, parts.dir);
  EnumerateCapturedSpec();
}
