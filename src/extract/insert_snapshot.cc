// Copying the qualifying insertion before its attributes are read.
#include "extract/insert_snapshot.h"

#include "dwg/drawing_reader.h"
#include "dwg/record_layout.h"

void FormatHandleText(const uint8_t handle[8], char text[kHandleTextSize]) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  int first = 0;
  while (first < 8 && handle[first] == 0) ++first;
  char* out = text;
  for (int i = first; i < 8; ++i) {
    *out++ = kHexDigits[handle[i] >> 4];
    *out++ = kHexDigits[handle[i] & 0x0F];
  }
  *out = '\0';
}

void TakeInsertSnapshot(const DrawingReader& reader, InsertSnapshot* snapshot) {
  const EntityRecord& insert = reader.entityRecord;
  snapshot->blockIndex = insert.blockIndex;
  snapshot->insertPoint = insert.insertPoint;
  snapshot->layerIndex = insert.layerIndex;
  snapshot->rotation = insert.rotation;
  snapshot->scale = insert.scale;
  snapshot->extrusion = insert.extrusion;
  // Only an entity that stores a handle has one: the reader may keep an earlier entity's bytes.
  const bool hasHandle = reader.header.handlesEnabled != 0 && insert.handleLength != 0 &&
                         (insert.entityFlags & kEntityFlagHandle) != 0;
  if (hasHandle) {
    FormatHandleText(insert.handle, snapshot->handleText);
  } else {
    snapshot->handleText[0] = '\0';
  }
}
