#pragma once
// The drawing specifications of the command line, completed and validated, in command-line
// order.
#include <string>
#include <vector>

/// The completed drawing specifications, each an upper-case DOS pattern such as "WORK\*.DWG".
struct DrawingSpecList {
  std::vector<std::string> specs;
};

/// Why the drawing argument was rejected: the run's code, and the specification to show with
/// its message (empty: none).
struct SpecRejection {
  int code = 0;
  std::string name;
};

/// Splits the drawing argument (upper-cased in place) at ";", " " and "/" and appends each
/// completed specification to `list`: 0, or on the first rejected specification its code (1, 2,
/// 3 or 7, see ValidateSpec and kSpecTooLong), or 5 or 6 when memory runs out, with what to show
/// in `rejection`.
int ParseDrawingSpecs(char* argument, DrawingSpecList* list, SpecRejection* rejection);

/// Appends a copy of `text` at the end of `list`: 0, or 5 when the entry cannot be allocated
/// and 6 when the copy cannot.
int AppendSpec(DrawingSpecList* list, const char* text);
