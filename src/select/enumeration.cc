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

/// Hands every ordinary file that matches currentSpec to the drawing engine, once capturedDrive
/// and capturedDir describe it.
void EnumerateCapturedSpec(DrawingEngine* engine) {
  // Both validations only rebuild: the specification passed when it was parsed, and a file
  // found by it has its name and extension.
  ValidateSpec(currentSpec);
  DosFindData find;
  if (!DosFindFirst(currentSpec, 0, &find)) return;
  do {
    DosCopyPath(currentDrawingPath, find.name);
    ValidateSpec(currentDrawingPath);
    SubmitEnumeratedDrawing(engine, currentDrawingPath);
  } while (DosFindNext(&find));
}

}  // namespace

void EnumerateSpecs(const DrawingSpecList* list, DrawingEngine* engine) {
  for (const std::string& spec : list->specs) {
    char plain[kDosPathSize];
    extractSettings.walkSubdirectories = TakeSubdirectoryMark(spec.c_str(), spec.size(), plain);
    EnumerateSpec(plain, engine);
    if (extractSettings.walkSubdirectories) {
      char directory[kDosPathSize];
      DosMergePath(directory, capturedDrive, capturedDir, "", "");
      WalkSubdirectories(directory, plain, engine);
    }
  }
  extractSettings.walkSubdirectories = false;
}

void EnumerateSpec(const char* spec, DrawingEngine* engine) {
  DosCopyPath(currentSpec, spec);
  CaptureDriveDir(currentSpec);
  EnumerateCapturedSpec(engine);
}

void EnumerateDirectorySpec(const char* spec, DrawingEngine* engine) {
  DosCopyPath(currentSpec, spec);
  DosUpperCase(currentSpec);
  DosPathParts parts;
  DosSplitPath(currentSpec, &parts);
  strcpy(capturedDrive, parts.drive);
  strcpy(capturedDir, parts.dir);
  EnumerateCapturedSpec(engine);
}
