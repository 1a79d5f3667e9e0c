// Block and layer table records: flags byte, 32-byte name field, fields the program passes over.
#include "dwg/tables.h"

#include <cstring>

#include "dwg/drawing_reader.h"

BlockRecord blockRecord;
LayerRecord layerRecord;

namespace {

// Reads one record of `table` at the current position into the record buffer. False when the
// table is not sound or the file ends inside the record.
bool ReadTableRecord(const TableDescriptor& table) {
  if (!TableIsSound(table) || table.recordCount == 0) return false;
  size_t size = static_cast<size_t>(table.recordSize);
  drawingReader.readPastEnd = false;
  return ReadBytes(drawingReader.recordBuffer, size) == size;
}

void TakeName(char* name) {
  std::memcpy(name, drawingReader.recordBuffer + 1, 32);
  name[32] = '\0';
}

}  // namespace

bool ReadBlockRecord() {
  BinaryInputStream* stream = drawingReader.currentStream;
  if (StreamPosition(stream) != drawingReader.nextBlockRecordPos)
    SeekCurrent(drawingReader.nextBlockRecordPos);
  if (!ReadTableRecord(drawingReader.header.blockTable)) {
    blockRecord = BlockRecord{};
    return false;
  }
  blockRecord.flags = drawingReader.recordBuffer[0];
  TakeName(blockRecord.name);
  drawingReader.nextBlockRecordPos = static_cast<int32_t>(StreamPosition(stream));
  blockRecord.flagBit7 = (blockRecord.flags & 0x80) != 0;
  blockRecord.flagBit0 = (blockRecord.flags & 0x01) != 0;
  return true;
}

bool ReadLayerRecord() {
  if (!ReadTableRecord(drawingReader.header.layerTable)) {
    layerRecord = LayerRecord{};
    return false;
  }
  layerRecord.flagBit7 = (drawingReader.recordBuffer[0] & 0x80) != 0;
  layerRecord.flags = drawingReader.recordBuffer[0];
  TakeName(layerRecord.name);
  return true;
}
