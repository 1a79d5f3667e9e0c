#pragma once
// The block and layer table records, read one at a time into the record buffer.
#include <cstdint>

struct DrawingReader;

/// The block table record last read.
struct BlockRecord {
  uint8_t flags = 0;
  char name[33] = {};  // bytes 1 to 32 of the record, always terminated
  bool flagBit7 = false;
  bool flagBit0 = false;
};

/// The layer table record last read.
struct LayerRecord {
  uint8_t flags = 0;
  char name[33] = {};  // bytes 1 to 32 of the record, always terminated
  bool flagBit7 = false;
};

/// Reads the block record at nextBlockRecordPos into blockRecord and moves nextBlockRecordPos
/// behind it. False when the record could not be read whole or the table is not sound
/// (TableIsSound); blockRecord is then empty and the table is to be taken as damaged.
bool ReadBlockRecord(DrawingReader* reader);

/// Reads the layer record at the current position into layerRecord. False as for
/// ReadBlockRecord.
bool ReadLayerRecord(DrawingReader* reader);
