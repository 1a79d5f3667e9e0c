#include "extract/drawing_context.h"

#include "dos/path.h"

void SetExtractDrawingName(DrawingContext* context, const char* path) {
  DosPathParts parts;
  DosSplitPath(path, &parts);
  context->extractDrawingName = parts.name;
}
