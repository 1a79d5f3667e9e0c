#pragma once
// The drawing specifications of the command line, completed and validated, in command-line
// order.
#include <string>
#include <vector>

#include "base/core_status.h"

/// The completed drawing specifications, each an upper-case DOS pattern such as "WORK\*.DWG".
struct DrawingSpecList {
  std::vector<std::string> specs;
};

/// Splits the drawing argument (upper-cased in place) at ";", " " and "/" and appends each
/// completed specification to `list`: 0, or on the first rejected specification its code (1, 2,
/// 3 or 7, see ValidateSpec and kSpecTooLong, with the specification as its `name`), or 5 or 6
/// when memory runs out, also in `status`.
int ParseDrawingSpecs(char* argument, DrawingSpecList* list, CoreStatus* status);

/// Appends a copy of `text` at the end of `list`: 0, or 5 when the entry cannot be allocated
/// and 6 when the copy cannot.
int AppendSpec(DrawingSpecList* list, const char* text);
