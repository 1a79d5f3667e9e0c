#pragma once
// The drawing specifications of the command line, completed and validated, in command-line
// order.
#include <string>
#include <vector>

/// The completed drawing specifications, each an upper-case DOS pattern such as "WORK\*.DWG".
struct DrawingSpecList {
  std::vector<std::string> specs;
};

/// The run's drawing specifications; empty until ParseDrawingSpecs.
extern DrawingSpecList drawingSpecs;

/// Splits the drawing argument (upper-cased in place) at ";", " " and "/" and appends each
/// completed specification to drawingSpecs. Ends the run on the first rejected specification
/// with its code (1, 2, 3 or 7, see ValidateSpec and kSpecTooLong), or with 5 or 6.
void ParseDrawingSpecs(char* argument);

/// Appends a copy of `text` at the end of `list`; ends the run with 5 when the entry cannot be
/// allocated and 6 when the copy cannot.
void AppendSpec(DrawingSpecList* list, const char* text);

/// Empties `list`.
void FreeSpecList(DrawingSpecList* list);
