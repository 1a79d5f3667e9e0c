// dwgdump DRAWING: prints what the drawing reader sees, as JSON Lines: the header, every block
// and layer record, every entity in walk order with its fields and extended data (an attribute of
// an insertion with the insertion's block name), and how the walk ended. Exit status 0 when the
// drawing was read, 1 when it cannot be opened (or on a wrong command line), 2 for an unknown
// version, 3 for a damaged header, 4 for a damaged table.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dwg/drawing_reader.h"
#include "dwg/entity_stream.h"
#include "dwg/tables.h"
#include "entity_fields.h"
#include "json_line.h"

namespace {

JsonLine line;

/// The block names an extract line can name, by table position: "" for a record the extract
/// pass leaves out (an anonymous block, or flag bit 7 without bit 0) and beyond the table.
std::vector<std::string> blockNamesByIndex;

std::string BlockNameAt(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= blockNamesByIndex.size()) return "";
  return blockNamesByIndex[index];
}

void KeepBlockName() {
  const bool leftOut =
      (blockRecord.flagBit7 && !blockRecord.flagBit0) || blockRecord.name[0] == '*';
  blockNamesByIndex.push_back(leftOut ? "" : blockRecord.name);
}

std::string TableJson(const TableDescriptor& table) {
  return "{\"recordSize\":" + std::to_string(table.recordSize) +
         ",\"recordCount\":" + std::to_string(table.recordCount) +
         ",\"tableAddress\":" + std::to_string(table.tableAddress) +
         ",\"sound\":" + (TableIsSound(table) ? "true" : "false") + "}";
}

void PrintHeader() {
  const DrawingHeader& header = drawingReader.header;
  BeginObject(&line);
  String(&line, "kind", "header");
  String(&line, "versionString", header.versionString);
  Int(&line, "VersionIndex", header.VersionIndex);
  Int(&line, "headerExtent", header.headerExtent);
  Int(&line, "headerEnd", header.headerEnd);
  Int(&line, "fileSize", DrawingFileSize());
  Int(&line, "entitiesStart", header.entitiesStart);
  Int(&line, "entitiesEnd", header.entitiesEnd);
  Int(&line, "blocksStart", header.blocksStart);
  Int(&line, "blocksSize", header.blocksSize);
  Int(&line, "extrasStart", header.extrasStart);
  Int(&line, "extrasSize", header.extrasSize);
  Raw(&line, "blockTable", TableJson(header.blockTable));
  Raw(&line, "layerTable", TableJson(header.layerTable));
  Int(&line, "handlesEnabled", header.handlesEnabled);
  EndObjectAndPrint(&line);
}

void PrintTableDamaged(const char* table, int32_t index) {
  BeginObject(&line);
  String(&line, "kind", "damaged_table");
  String(&line, "table", table);
  Int(&line, "index", index);
  EndObjectAndPrint(&line);
}

// Prints every record of both tables; false when one of them is damaged.
bool PrintTables() {
  bool sound = true;
  const TableDescriptor& blocks = drawingReader.header.blockTable;
  if (!SeekBlockTable()) {
    PrintTableDamaged("block", -1);
    sound = false;
  } else {
    for (int32_t index = 0; index < blocks.recordCount; ++index) {
      int64_t position = drawingReader.nextBlockRecordPos;
      if (!ReadBlockRecord()) {
        PrintTableDamaged("block", index);
        sound = false;
        break;
      }
      KeepBlockName();
      BeginObject(&line);
      String(&line, "kind", "block");
      Int(&line, "index", index);
      Int(&line, "position", position);
      String(&line, "name", blockRecord.name);
      Int(&line, "flags", blockRecord.flags);
      Bool(&line, "flagBit7", blockRecord.flagBit7);
      Bool(&line, "flagBit0", blockRecord.flagBit0);
      EndObjectAndPrint(&line);
    }
  }
  const TableDescriptor& layers = drawingReader.header.layerTable;
  if (!SeekLayerTable()) {
    PrintTableDamaged("layer", -1);
    return false;
  }
  for (int32_t index = 0; index < layers.recordCount; ++index) {
    int64_t position = CurrentPosition();
    if (!ReadLayerRecord()) {
      PrintTableDamaged("layer", index);
      return false;
    }
    BeginObject(&line);
    String(&line, "kind", "layer");
    Int(&line, "index", index);
    Int(&line, "position", position);
    String(&line, "name", layerRecord.name);
    Int(&line, "flags", layerRecord.flags);
    Bool(&line, "flagBit7", layerRecord.flagBit7);
    EndObjectAndPrint(&line);
  }
  return sound;
}

void PrintWalk() {
  SeekEntities();
  // The block of the insertion whose attribute sequence is being walked, as the extract pass
  // sees it: from a qualifying INSERT up to its SEQEND.
  bool inSequence = false;
  std::string sequenceBlock;
  while (true) {
    const int32_t jumpsBefore = entityWalk.jumpCount;
    if (NextEntity() == 0) break;
    std::string items = "[";
    if (entityRecord.hasExtendedData) {
      BeginExtendedData();
      while (NextExtendedItem()) {
        if (items.size() > 1) items += ',';
        items += ExtendedItemJson(extendedDataItem);
      }
    }
    items += ']';
    const int decoded = ReadEntityBody();
    BeginObject(&line);
    String(&line, "kind", "entity");
    PrintEntityFields(&line, entityWalk.jumpCount - jumpsBefore, decoded);
    const EntityRecord& entity = entityRecord;
    if (inSequence && entity.entityType == kEntityAttrib)
      String(&line, "block", sequenceBlock.c_str());
    if (entity.hasExtendedData) Raw(&line, "extendedData", items);
    EndObjectAndPrint(&line);
    if (inSequence) {
      inSequence = entity.entityType != kEntitySeqend;
    } else if (entity.entityType == kEntityInsert && !entity.erased && entity.attribsFollow) {
      inSequence = true;
      sequenceBlock = BlockNameAt(entity.blockIndex);
    }
  }
  BeginObject(&line);
  String(&line, "kind", "walk_end");
  String(&line, "reason", WalkEndName(entityWalk.end));
  Int(&line, "position", entityWalk.endPosition);
  String(&line, "stream", entityWalk.endInExtras ? "extras" : "main");
  if (entityWalk.end == WalkEnd::kEndingType || entityWalk.end == WalkEnd::kEndMarker)
    Int(&line, "typeByte", entityWalk.endTypeByte);
  Int(&line, "entities", entityWalk.entityCount);
  Int(&line, "damagedEntities", entityWalk.damagedCount);
  Int(&line, "jumps", entityWalk.jumpCount);
  Int(&line, "bytesWalked", entityWalk.bytesWalked);
  EndObjectAndPrint(&line);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dwgdump DRAWING\n");
    return 1;
  }
  const char* path = argv[1];
  if (!OpenDrawing(path, kDrawingStreamBufferSize, kDrawingStreamBufferSize,
                   kDrawingStreamBufferSize)) {
    std::fprintf(stderr, "dwgdump: cannot open %s: %s\n", path, OpenErrorText());
    return 1;
  }
  const HeaderResult result = ReadDrawingHeader();
  if (result != HeaderResult::kRead) {
    CloseDrawing();
    if (result == HeaderResult::kUnknownVersion) {
      std::fprintf(stderr, "dwgdump: %s: not a drawing of a known version\n", path);
      return 2;
    }
    std::fprintf(stderr, "dwgdump: %s: damaged drawing header\n", path);
    return 3;
  }
  PrintHeader();
  const bool tablesSound = PrintTables();
  PrintWalk();
  CloseDrawing();
  std::fflush(stdout);
  if (!tablesSound) {
    std::fprintf(stderr, "dwgdump: %s: damaged table\n", path);
    return 4;
  }
  return 0;
}
