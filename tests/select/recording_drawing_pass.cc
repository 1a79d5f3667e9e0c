// The drawing pass for the selection tests: it writes every path it is given to standard output,
// one per line, and marks a path that is not the one in currentDrawingPath.
#include <cstdio>
#include <cstring>

#include "extract/classic_drawing.h"
#include "select/enumeration.h"

void ProcessEnumeratedDrawing(const char* path) {
  printf("%s%s\n", path, strcmp(path, currentDrawingPath) == 0 ? "" : " (not currentDrawingPath)");
}
