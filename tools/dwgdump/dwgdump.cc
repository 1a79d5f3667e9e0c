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

/// What one dump keeps from line to line.
struct Dump {
  JsonLine line;  // the line being made, its buffer kept for the next
  /// The block names an extract line can name, by table position: "" for a record the extract
  /// pass leaves out (an anonymous block, or flag bit 7 without bit 0) and beyond the table.
  std::vector<std::string> blockNamesByIndex;
};

std::string BlockNameAt(const Dump* dump, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= dump->blockNamesByIndex.size()) return "";
  return dump->blockNamesByIndex[index];
}

void KeepBlockName(Dump* dump, DrawingReader* reader) {
  const bool leftOut = (reader->blockRecord.flagBit7 && !reader->blockRecord.flagBit0) ||
                       reader->blockRecord.name[0] == '*';
  dump->blockNamesByIndex.push_back(leftOut ? "" : reader->blockRecord.name);
}

std::string TableJson(DrawingReader* reader, const TableDescriptor& table) {
  return "{\"recordSize\":" + std::to_string(table.recordSize) +
         ",\"recordCount\":" + std::to_string(table.recordCount) +
         ",\"tableAddress\":" + std::to_string(table.tableAddress) +
         ",\"sound\":" + (TableIsSound(reader, table) ? "true" : "false") + "}";
}

void PrintHeader(Dump* dump, DrawingReader* reader) {
  const DrawingHeader& header = reader->header;
  BeginObject(&dump->line);
  String(&dump->line, "kind", "header");
  String(&dump->line, "versionString", header.versionString);
  Int(&dump->line, "VersionIndex", header.versionIndex);
  Int(&dump->line, "headerExtent", header.headerExtent);
  Int(&dump->line, "headerEnd", header.headerEnd);
  Int(&dump->line, "fileSize", DrawingFileSize(reader));
  Int(&dump->line, "entitiesStart", header.entitiesStart);
  Int(&dump->line, "entitiesEnd", header.entitiesEnd);
  Int(&dump->line, "blocksStart", header.blocksStart);
  Int(&dump->line, "blocksSize", header.blocksSize);
  Int(&dump->line, "extrasStart", header.extrasStart);
  Int(&dump->line, "extrasSize", header.extrasSize);
  Raw(&dump->line, "blockTable", TableJson(reader, header.blockTable));
  Raw(&dump->line, "layerTable", TableJson(reader, header.layerTable));
  Int(&dump->line, "handlesEnabled", header.handlesEnabled);
  Int(&dump->line, "codePage", header.codePage);
  if (const char* name = DrawingCodePageName(header.codePage)) {
    String(&dump->line, "codePageName", name);
  } else {
    Raw(&dump->line, "codePageName", "null");
  }
  EndObjectAndPrint(&dump->line);
}

void PrintTableDamaged(Dump* dump, const char* table, int32_t index) {
  BeginObject(&dump->line);
  String(&dump->line, "kind", "damaged_table");
  String(&dump->line, "table", table);
  Int(&dump->line, "index", index);
  EndObjectAndPrint(&dump->line);
}

// Prints every record of both tables; false when one of them is damaged.
bool PrintTables(Dump* dump, DrawingReader* reader) {
  bool sound = true;
  const TableDescriptor& blocks = reader->header.blockTable;
  if (!SeekBlockTable(reader)) {
    PrintTableDamaged(dump, "block", -1);
    sound = false;
  } else {
    for (int32_t index = 0; index < blocks.recordCount; ++index) {
      int64_t position = reader->nextBlockRecordPos;
      if (!ReadBlockRecord(reader)) {
        PrintTableDamaged(dump, "block", index);
        sound = false;
        break;
      }
      KeepBlockName(dump, reader);
      BeginObject(&dump->line);
      String(&dump->line, "kind", "block");
      Int(&dump->line, "index", index);
      Int(&dump->line, "position", position);
      String(&dump->line, "name", reader->blockRecord.name);
      Int(&dump->line, "flags", reader->blockRecord.flags);
      Bool(&dump->line, "flagBit7", reader->blockRecord.flagBit7);
      Bool(&dump->line, "flagBit0", reader->blockRecord.flagBit0);
      EndObjectAndPrint(&dump->line);
    }
  }
  const TableDescriptor& layers = reader->header.layerTable;
  if (!SeekLayerTable(reader)) {
    PrintTableDamaged(dump, "layer", -1);
    return false;
  }
  for (int32_t index = 0; index < layers.recordCount; ++index) {
    int64_t position = CurrentPosition(reader);
    if (!ReadLayerRecord(reader)) {
      PrintTableDamaged(dump, "layer", index);
      return false;
    }
    BeginObject(&dump->line);
    String(&dump->line, "kind", "layer");
    Int(&dump->line, "index", index);
    Int(&dump->line, "position", position);
    String(&dump->line, "name", reader->layerRecord.name);
    Int(&dump->line, "flags", reader->layerRecord.flags);
    Bool(&dump->line, "flagBit7", reader->layerRecord.flagBit7);
    EndObjectAndPrint(&dump->line);
  }
  return sound;
}

void PrintWalk(Dump* dump, DrawingReader* reader) {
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
    BeginObject(&dump->line);
    String(&dump->line, "kind", "entity");
    PrintEntityFields(&dump->line, *reader, reader->entityWalk.jumpCount - jumpsBefore, decoded);
    const EntityRecord& entity = reader->entityRecord;
    if (inSequence && entity.entityType == kEntityAttrib)
      String(&dump->line, "block", sequenceBlock.c_str());
    if (entity.hasExtendedData) Raw(&dump->line, "extendedData", items);
    EndObjectAndPrint(&dump->line);
    if (inSequence) {
      inSequence = entity.entityType != kEntitySeqend;
    } else if (entity.entityType == kEntityInsert && !entity.erased && entity.attribsFollow) {
      inSequence = true;
      sequenceBlock = BlockNameAt(dump, entity.blockIndex);
    }
  }
  BeginObject(&dump->line);
  String(&dump->line, "kind", "walk_end");
  String(&dump->line, "reason", WalkEndName(reader->entityWalk.end));
  Int(&dump->line, "position", reader->entityWalk.endPosition);
  String(&dump->line, "stream", reader->entityWalk.endInExtras ? "extras" : "main");
  if (reader->entityWalk.end == WalkEnd::kEndingType ||
      reader->entityWalk.end == WalkEnd::kEndMarker)
    Int(&dump->line, "typeByte", reader->entityWalk.endTypeByte);
  Int(&dump->line, "entities", reader->entityWalk.entityCount);
  Int(&dump->line, "damagedEntities", reader->entityWalk.damagedCount);
  Int(&dump->line, "jumps", reader->entityWalk.jumpCount);
  Int(&dump->line, "bytesWalked", reader->entityWalk.bytesWalked);
  EndObjectAndPrint(&dump->line);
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
  Dump dump;
  PrintHeader(&dump, reader);
  const bool tablesSound = PrintTables(&dump, reader);
  PrintWalk(&dump, reader);
  CloseDrawing(reader);
  std::fflush(stdout);
  if (!tablesSound) {
    std::fprintf(stderr, "dwgdump: %s: damaged table\n", path);
    return 4;
  }
  return 0;
}
