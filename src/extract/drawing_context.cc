#include "extract/drawing_context.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "dos/path.h"
#include "extract/attribute_values.h"
#include "extract/modern_record_writer.h"
#include "extract/name_index.h"

void ResetDrawingContext(DrawingContext* context) {
  // Field by field, on the run's thread: only what the run sets or reads is touched here, and the
  // room of every text and list is kept, emptied, so that the next drawing neither allocates it
  // again nor has it freed on another thread than the one that allocated it. The reader and the
  // pass's own state are made new by the pass as it begins (BeginDrawingPass), on the thread that
  // reads the drawing, so that their bytes stay in that thread's cache. A field added to the
  // context is reset in one of the two.
  context->lineTemplate = nullptr;
  context->outputFormat = kOutputSdf;
  context->drawingPath.clear();
  context->openAsHostPath = false;
  context->foundSize = -1;
  context->hostPath.clear();
  context->memoryBytes = nullptr;
  context->memorySize = 0;
  context->inMemory = false;
  context->openError.clear();
  context->openErrorCode = 0;
  context->fileSize = 0;
  context->leadingBytes.clear();
  context->damagedPart = DamagedPart::kNone;
  context->entityDamage = EntityDamage{};
  context->lineForm = nullptr;
  context->linesWritten = 0;
  context->columnMatched.clear();
  context->lineJobs = 1;
  context->lineHelping = LineHelping{};
  context->openedHandle = -1;
  context->extractDrawingName.clear();
  context->extractNameFrom = DrawingNameFrom::kGiven;
  context->stopped = false;
  context->errorCode = 0;
  context->commitBegun = false;
  context->extractBytes.clear();
  context->crlfLineEnds = false;
  context->handOverExtractBytes = nullptr;
  context->reportNumbers = false;
  context->numberReports.clear();
  context->numberReported.clear();
  context->collectTags = false;
  context->drawingTags = TagInventory{};
}

void BeginDrawingPass(DrawingContext* context) {
  std::destroy_at(&context->drawingReader);
  std::construct_at(&context->drawingReader);
  FreeNameIndexList(&context->blockNames);
  FreeNameIndexList(&context->layerNames);
  context->insertSnapshot = InsertSnapshot{};
  context->attributeValues.clear();  // with the column matches cleared, made for the template
  context->valuesSet = false;
  context->columnsSet = 0;
  context->columnsMatched = 0;
  context->attributesFound = 0;
  context->fieldWritten = 0;
  context->lineBytes.size = 0;
  context->modernLineParts.form = nullptr;
  context->modernLineParts.plan = nullptr;
  context->modernLineParts.program.made = false;
  context->passLineSetupMade = false;
  context->insertionTags.block.clear();
  context->insertionTags.attributes.clear();
  std::memset(context->nameLookupBuffer, 0, sizeof context->nameLookupBuffer);
  ForgetColumnMemos(context);
  context->stopped = false;
  context->errorCode = 0;
  context->damagedPart = DamagedPart::kNone;
  context->entityDamage = EntityDamage{};
  if (context->extractNameFrom == DrawingNameFrom::kDosPath) {
    SetExtractDrawingName(context, context->drawingPath.c_str());
  } else if (context->extractNameFrom == DrawingNameFrom::kHostPath) {
    context->extractDrawingName = HostDrawingName(context->drawingPath);
  }
}

void AppendExtractBytes(DrawingContext* context, const char* bytes, size_t size) {
  std::string& extract = context->extractBytes;
  // Past a small drawing's room, the room up to the bound and a line at once: the bytes never
  // grow by doubling past it.
  const size_t needed = extract.size() + (context->crlfLineEnds ? 2 * size : size);
  if (needed > extract.capacity()) extract.reserve(std::max(needed, kExtractBytesRoom));
  if (!context->crlfLineEnds) {
    extract.append(bytes, size);
    return;
  }
  while (size > 0) {
    const char* lineFeed = static_cast<const char*>(std::memchr(bytes, '\n', size));
    if (lineFeed == bytes + size - 1) {  // the common case: the line's end is its only line feed
      extract.append(bytes, size);
      extract.back() = '\r';
      extract.push_back('\n');
      return;
    }
    if (lineFeed == nullptr) {
      extract.append(bytes, size);
      return;
    }
    const size_t piece = static_cast<size_t>(lineFeed - bytes);
    extract.append(bytes, piece);
    extract.append("\r\n", 2);
    bytes += piece + 1;
    size -= piece + 1;
  }
}

void SetExtractDrawingName(DrawingContext* context, const char* path) {
  DosPathParts parts;
  DosSplitPath(path, &parts);
  context->extractDrawingName = parts.name;
}
