// Copying the qualifying insertion before its attributes are read.
#include "extract/insert_snapshot.h"

#include "dwg/drawing_reader.h"

InsertSnapshot insertSnapshot;

namespace {

constexpr uint8_t kEntityFlagHandle = 0x20;  // the entity stores a handle

}  // namespace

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

void TakeInsertSnapshot() {
  const EntityRecord& insert = entityRecord;
  insertSnapshot.blockIndex = insert.blockIndex;
  insertSnapshot.insertPoint = insert.insertPoint;
  insertSnapshot.layerIndex = insert.layerIndex;
  insertSnapshot.rotation = insert.rotation;
  insertSnapshot.scale = insert.scale;
  insertSnapshot.extrusion = insert.extrusion;
  // Only an entity that stores a handle has one: the reader may keep an earlier entity's bytes.
  const bool hasHandle = drawingReader.header.handlesEnabled != 0 && insert.handleLength != 0 &&
                         (insert.entityFlags & kEntityFlagHandle) != 0;
  if (hasHandle) {
    FormatHandleText(insert.handle, insertSnapshot.handleText);
  } else {
    insertSnapshot.handleText[0] = '\0';
  }
}
