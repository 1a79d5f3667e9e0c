// The drawing engine for the selection tests: it writes every path it is given to standard
// output, one per line, and marks a path that is not the one in currentDrawingPath; messages go
// to standard output as they come.
#include <cstdio>
#include <cstring>
#include <string>

#include "extract/classic_drawing.h"
#include "select/enumeration.h"

void SubmitEnumeratedDrawing(DrawingEngine*, const char* path) {
  printf("%s%s\n", path, strcmp(path, currentDrawingPath) == 0 ? "" : " (not currentDrawingPath)");
}

void SubmitEnumeratedMessage(DrawingEngine*, std::string text) { fputs(text.c_str(), stdout); }
