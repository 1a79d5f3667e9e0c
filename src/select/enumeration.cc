#include "select/enumeration.h"

#include <cstring>

#include "dos/find.h"
#include "extract/drawing_pass.h"
#include "select/drawing_spec.h"

char currentSpec[kDosPathSize];
char currentDrawingPath[kDosPathSize];

namespace {

/// Copies `text` into `path` (kDosPathSize bytes), cut at 79 characters.
void CopyPath(char* path, const char* text) {
  strncpy(path, text, kDosPathSize - 1);
  path[kDosPathSize - 1] = '\0';
}

}  // namespace

void EnumerateSpecs(const DrawingSpecList* list) {
  for (const std::string& spec : list->specs) EnumerateSpec(spec.c_str());
}

void EnumerateSpec(const char* spec) {
  CopyPath(currentSpec, spec);
  CaptureDriveDir(currentSpec);
  // Both validations only rebuild: the specification passed when it was parsed, and a file
  // found by it has its name and extension.
  ValidateSpec(currentSpec);
  DosFindData find;
  if (!DosFindFirst(currentSpec, 0, &find)) return;
  do {
    CopyPath(currentDrawingPath, find.name);
    ValidateSpec(currentDrawingPath);
    ExtractDrawing(currentDrawingPath);
  } while (DosFindNext(&find));
}
