// dwgdump DRAWING (or --version): prints what the drawing reader sees, as JSON Lines: the header,
// every block and layer record, every entity in walk order with its fields and extended data (an
// attribute of an insertion with the insertion's block name), and how the walk ended. Exit status 0
// when the drawing was read, 1 when it cannot be opened (or on a wrong command line), 2 for an
// unknown version, 3 for a damaged header, 4 for a damaged table.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/version.h"
#include "dwg/drawing_reader.h"
#include "dwg/entity_stream.h"
#include "dwg/tables.h"
#include "entity_fields.h"
#include "host/arguments.h"
#include "host/terminal.h"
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

void KeepBlockName(DrawingReader* reader) {
  const bool leftOut = (reader->blockRecord.flagBit7 && !reader->blockRecord.flagBit0) ||
                       reader->blockRecord.name[0] == '*';
  blockNamesByIndex.push_back(leftOut ? "" : reader->blockRecord.name);
}

std::string TableJson(DrawingReader* reader, const TableDescriptor& table) {
  return "{\"recordSize\":" + std::to_string(table.recordSize) +
         ",\"recordCount\":" + std::to_string(table.recordCount) +
         ",\"tableAddress\":" + std::to_string(table.tableAddress) +
         ",\"sound\":" + (TableIsSound(reader, table) ? "true" : "false") + "}";
}

void PrintHeader(DrawingReader* reader) {
  const DrawingHeader& header = reader->header;
  BeginObject(&line);
  String(&line, "kind", "header");
  String(&line, "versionString", header.versionString);
  Int(&line, "VersionIndex", header.versionIndex);
  Int(&line, "headerExtent", header.headerExtent);
  Int(&line, "headerEnd", header.headerEnd);
  Int(&line, "fileSize", DrawingFileSize(reader));
  Int(&line, "entitiesStart", header.entitiesStart);
  Int(&line, "entitiesEnd", header.entitiesEnd);
  Int(&line, "blocksStart", header.blocksStart);
  Int(&line, "blocksSize", header.blocksSize);
  Int(&line, "extrasStart", header.extrasStart);
  Int(&line, "extrasSize", header.extrasSize);
  Raw(&line, "blockTable", TableJson(reader, header.blockTable));
  Raw(&line, "layerTable", TableJson(reader, header.layerTable));
  Int(&line, "handlesEnabled", header.handlesEnabled);
  Int(&line, "codePage", header.codePage);
  if (const char* name = DrawingCodePageName(header.codePage)) {
    String(&line, "codePageName", name);
  } else {
    Raw(&line, "codePageName", "null");
  }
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
bool PrintTables(DrawingReader* reader) {
  bool sound = true;
  const TableDescriptor& blocks = reader->header.blockTable;
  if (!SeekBlockTable(reader)) {
    PrintTableDamaged("block", -1);
    sound = false;
  } else {
    for (int32_t index = 0; index < blocks.recordCount; ++index) {
      int64_t position = reader->nextBlockRecordPos;
      if (!ReadBlockRecord(reader)) {
        PrintTableDamaged("block", index);
        sound = false;
        break;
      }
      KeepBlockName(reader);
      BeginObject(&line);
      String(&line, "kind", "block");
      Int(&line, "index", index);
      Int(&line, "position", position);
      String(&line, "name", reader->blockRecord.name);
      Int(&line, "flags", reader->blockRecord.flags);
      Bool(&line, "flagBit7", reader->blockRecord.flagBit7);
      Bool(&line, "flagBit0", reader->blockRecord.flagBit0);
      EndObjectAndPrint(&line);
    }
  }
  const TableDescriptor& layers = reader->header.layerTable;
  if (!SeekLayerTable(reader)) {
    PrintTableDamaged("layer", -1);
    return false;
  }
  for (int32_t index = 0; index < layers.recordCount; ++index) {
    int64_t position = CurrentPosition(reader);
    if (!ReadLayerRecord(reader)) {
      PrintTableDamaged("layer", index);
      return false;
    }
    BeginObject(&line);
    String(&line, "kind", "layer");
    Int(&line, "index", index);
    Int(&line, "position", position);
    String(&line, "name", reader->layerRecord.name);
    Int(&line, "flags", reader->layerRecord.flags);
    Bool(&line, "flagBit7", reader->layerRecord.flagBit7);
    EndObjectAndPrint(&line);
  }
  return sound;
}

void PrintWalk(DrawingReader* reader) {
  SeekEntities(reader);
  // The block of the insertion whose attribute sequence is being walked, as the extract pass
  // sees it: from a qualifying INSERT up to its SEQEND.
  bool inSequence = false;
  std::string sequenceBlock;
  while (true) {
    const int32_t jumpsBefore = reader->entityWalk.jumpCount;
    if (NextEntity(reader) == 0) break;
    std::string items = "[";
    if (reader->entityRecord.hasExtendedData) {
      BeginExtendedData(reader);
      while (NextExtendedItem(reader)) {
        if (items.size() > 1) items += ',';
        items += ExtendedItemJson(reader->extendedDataItem);
      }
    }
    items += ']';
    const int decoded = ReadEntityBody(reader);
    BeginObject(&line);
    String(&line, "kind", "entity");
    PrintEntityFields(&line, *reader, reader->entityWalk.jumpCount - jumpsBefore, decoded);
    const EntityRecord& entity = reader->entityRecord;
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
  String(&line, "reason", WalkEndName(reader->entityWalk.end));
  Int(&line, "position", reader->entityWalk.endPosition);
  String(&line, "stream", reader->entityWalk.endInExtras ? "extras" : "main");
  if (reader->entityWalk.end == WalkEnd::kEndingType ||
      reader->entityWalk.end == WalkEnd::kEndMarker)
    Int(&line, "typeByte", reader->entityWalk.endTypeByte);
  Int(&line, "entities", reader->entityWalk.entityCount);
  Int(&line, "damagedEntities", reader->entityWalk.damagedCount);
  Int(&line, "jumps", reader->entityWalk.jumpCount);
  Int(&line, "bytesWalked", reader->entityWalk.bytesWalked);
  EndObjectAndPrint(&line);
}

}  // namespace

int main(int argc, char** argv) {
  TakeProgramArguments(&argc, &argv);
  SetUpStandardStreams();
  if (argc == 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0)) {
    std::fputs("dwgdump " TAGSIFT_VERSION "\nLicence: " TAGSIFT_LICENCE "\n", stdout);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: dwgdump DRAWING\n");
    return 1;
  }
  const char* path = argv[1];
  auto drawing = std::make_unique<DrawingReader>();
  DrawingReader* reader = drawing.get();
  if (!OpenDrawing(reader, path, kDrawingStreamBufferSize, kDrawingStreamBufferSize,
                   kDrawingStreamBufferSize)) {
    std::fprintf(stderr, "dwgdump: cannot open %s: %s\n", path, OpenErrorText());
    return 1;
  }
  const HeaderResult result = ReadDrawingHeader(reader);
  if (result != HeaderResult::kRead) {
    CloseDrawing(reader);
    if (result == HeaderResult::kUnknownVersion) {
      std::fprintf(stderr, "dwgdump: %s: not a drawing of a known version\n", path);
      return 2;
    }
    std::fprintf(stderr, "dwgdump: %s: damaged drawing header\n", path);
    return 3;
  }
  PrintHeader(reader);
  const bool tablesSound = PrintTables(reader);
  PrintWalk(reader);
  CloseDrawing(reader);
  std::fflush(stdout);
  if (!tablesSound) {
    std::fprintf(stderr, "dwgdump: %s: damaged table\n", path);
    return 4;
  }
  return 0;
}
