#include "extract/drawing_context.h"

#include <memory>
#include <string>
#include <utility>

#include "dos/path.h"

void ResetDrawingContext(DrawingContext* context) {
  std::string bytes = std::move(context->extractBytes);
  std::string whole = std::move(context->wholeDrawing);
  bytes.clear();
  std::destroy_at(context);
  std::construct_at(context);
  context->extractBytes = std::move(bytes);
  context->wholeDrawing = std::move(whole);
}

void SetExtractDrawingName(DrawingContext* context, const char* path) {
  DosPathParts parts;
  DosSplitPath(path, &parts);
  context->extractDrawingName = parts.name;
}
