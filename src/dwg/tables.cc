// Block and layer table records: flags byte, 32-byte name field, fields the program passes over.
#include "dwg/tables.h"

#include <cstring>

#include "dwg/drawing_reader.h"

namespace {

// Reads one record of `table` at the current position into the record buffer. False when the
// table is not sound or the file ends inside the record.
bool ReadTableRecord(DrawingReader* reader, const TableDescriptor& table) {
  if (!TableIsSound(reader, table) || table.recordCount == 0) return false;
  size_t size = static_cast<size_t>(table.recordSize);
  reader->readPastEnd = false;
  return ReadBytes(reader, reader->recordBuffer, size) == size;
}

void TakeName(DrawingReader* reader, char* name) {
  std::memcpy(name, reader->recordBuffer + 1, 32);
  name[32] = '\0';
}

}  // namespace

bool ReadBlockRecord(DrawingReader* reader) {
  BinaryInputStream* stream = reader->currentStream;
  if (StreamPosition(stream) != reader->nextBlockRecordPos)
    SeekCurrent(reader, reader->nextBlockRecordPos);
  if (!ReadTableRecord(reader, reader->header.blockTable)) {
    reader->blockRecord = BlockRecord{};
    return false;
  }
  reader->blockRecord.flags = reader->recordBuffer[0];
  TakeName(reader, reader->blockRecord.name);
  reader->nextBlockRecordPos = static_cast<int32_t>(StreamPosition(stream));
  reader->blockRecord.flagBit7 = (reader->blockRecord.flags & 0x80) != 0;
  reader->blockRecord.flagBit0 = (reader->blockRecord.flags & 0x01) != 0;
  return true;
}

bool ReadLayerRecord(DrawingReader* reader) {
  if (!ReadTableRecord(reader, reader->header.layerTable)) {
    reader->layerRecord = LayerRecord{};
    return false;
  }
  reader->layerRecord.flagBit7 = (reader->recordBuffer[0] & 0x80) != 0;
  reader->layerRecord.flags = reader->recordBuffer[0];
  TakeName(reader, reader->layerRecord.name);
  return true;
}
