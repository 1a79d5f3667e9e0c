// The drawing pass: open, check the version, collect the block and layer names, walk the
// entities and write a line for each insertion whose attributes match the template.
#include "extract/drawing_pass.h"

#include <cstdio>
#include <string_view>

#include "base/error_exit.h"
#include "base/run_state.h"
#include "dos/console.h"
#include "dos/terminal.h"
#include "dwg/drawing_reader.h"
#include "dwg/entity_stream.h"
#include "dwg/tables.h"
#include "extract/attribute_values.h"
#include "extract/insert_snapshot.h"
#include "extract/name_index.h"
#include "extract/record_writer.h"
#include "template/template.h"

namespace {

/// Collects the names of the block table; false when the table is damaged. Counts the names.
bool CollectBlockNames(int32_t* nameCount) {
  *nameCount = 0;
  if (!SeekBlockTable()) return false;
  const int32_t recordCount = drawingReader.header.blockTable.recordCount;
  for (int32_t position = 0; position < recordCount; ++position) {
    if (!ReadBlockRecord()) return false;
    if (blockRecord.flagBit7 && !blockRecord.flagBit0) continue;
    if (blockRecord.name[0] == '*') continue;
    AppendNameIndex(&blockNames, blockRecord.name, position);
    ++*nameCount;
  }
  return true;
}

/// Collects the names of the layer table; false when the table is damaged.
bool CollectLayerNames() {
  if (!SeekLayerTable()) return false;
  const int32_t recordCount = drawingReader.header.layerTable.recordCount;
  for (int32_t position = 0; position < recordCount; ++position) {
    if (!ReadLayerRecord()) return false;
    if (!layerRecord.flagBit7) AppendNameIndex(&layerNames, layerRecord.name, position);
  }
  return true;
}

/// Walks the entity stream from its first entity to its end. Only a qualifying insertion and
/// its attributes are decoded: every other record is passed over by its length, as the pass
/// looks at nothing of it but its header.
void WalkEntities() {
  SeekEntities();
  for (;;) {
    ClearAttributeValues();
    extractSettings.attributesFound = 0;
    if (NextInsertWithAttributes() == 0) return;
    ReadEntityBody();
    if (GatherAttributes()) return;
  }
}

/// Whether the walk broke off on a damaged record rather than at the end of the entities.
bool WalkBrokeOff() {
  return entityWalk.end == WalkEnd::kDamagedRecord || entityWalk.end == WalkEnd::kByteBudget;
}

void ReportDamaged(const char* path) { std::printf("\n%s -- Damaged drawing file\n", path); }

}  // namespace

bool GatherAttributes() {
  TakeInsertSnapshot();
  bool streamEnded = false;
  do {
    if (NextEntity() == 0) {
      streamEnded = true;
      break;
    }
    // Only the attributes of the sequence are offered, so only they are decoded: another
    // entity's tag and value fields hold what an earlier attribute left in them.
    const EntityRecord& entity = entityRecord;
    if (!entity.erased && entity.entityType == kEntityAttrib) {
      std::string_view tag, value;
      ReadAttribTextsInPlace(&tag, &value);
      MatchAttribute(tag, value);
    } else {
      SkipEntityBody();
    }
  } while (entityRecord.entityType != kEntitySeqend);
  if (extractSettings.attributesFound != 0) WriteExtractRecord(templateFields);
  return streamEnded;
}

void ExtractDrawing(const char* path) {
  std::fputc('\r', ErrorStream());
  ConsoleClearToEndOfLine();
  if (!OpenDrawing(path, kDrawingStreamBufferSize, kDrawingStreamBufferSize,
                   kDrawingStreamBufferSize)) {
    std::printf("\nError opening file %s\n", path);
    ErrorExit(3);
  }
  const HeaderResult header = ReadDrawingHeader();
  if (header != HeaderResult::kRead) {
    if (header == HeaderResult::kUnknownVersion) {
      std::printf("\n%s -- Invalid AutoCAD version\n", path);
    } else {
      ReportDamaged(path);
    }
    CloseDrawing();
    return;
  }
  FreeNameIndexList(&blockNames);
  FreeNameIndexList(&layerNames);
  SetExtractDrawingName(path);
  int32_t blockNameCount = 0;
  if (!CollectBlockNames(&blockNameCount) || !CollectLayerNames()) {
    ReportDamaged(path);
    CloseDrawing();
    return;
  }
  if (blockNameCount > 0) {
    WalkEntities();
    if (WalkBrokeOff()) ReportDamaged(path);
  }
  CloseDrawing();
}
