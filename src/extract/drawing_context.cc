#include "extract/drawing_context.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dos/path.h"
#include "extract/name_index.h"

void ResetDrawingContext(DrawingContext* context) {
  // The room of what every drawing fills is kept, emptied, so that the next drawing neither
  // allocates it again nor has it freed on another thread than the one that allocated it.
  std::string bytes = std::move(context->extractBytes);
  std::string whole = std::move(context->wholeDrawing);
  NameIndexList blocks = std::move(context->blockNames);
  NameIndexList layers = std::move(context->layerNames);
  std::vector<AttributeValue> values = std::move(context->attributeValues);
  std::vector<bool> matched = std::move(context->columnMatched);
  std::destroy_at(context);
  std::construct_at(context);
  bytes.clear();
  FreeNameIndexList(&blocks);
  FreeNameIndexList(&layers);
  values.clear();
  matched.clear();
  context->extractBytes = std::move(bytes);
  context->wholeDrawing = std::move(whole);
  context->blockNames = std::move(blocks);
  context->layerNames = std::move(layers);
  context->attributeValues = std::move(values);
  context->columnMatched = std::move(matched);
}

void SetExtractDrawingName(DrawingContext* context, const char* path) {
  DosPathParts parts;
  DosSplitPath(path, &parts);
  context->extractDrawingName = parts.name;
}
