#pragma once
// The copy of the insertion whose attributes are being gathered: reading its attributes
// overwrites the current entity.
#include <cstddef>
#include <cstdint>

#include "dwg/drawing_reader.h"

inline constexpr int kHandleTextSize = 17;  // up to 16 hexadecimal digits and the terminator

struct InsertSnapshot {
  int32_t blockIndex = 0;
  Point3 insertPoint;
  char handleText[kHandleTextSize] = {};  // empty when the drawing or the entity has no handle
  uint8_t handleLength = 0;               // of handleText, as TakeInsertSnapshot wrote it
  int32_t layerIndex = 0;
  double rotation = 0.0;
  Point3 scale;
  Point3 extrusion;
};

/// Copies the reader's current entity, an INSERT, into `snapshot`, its handle as hexadecimal
/// text unless `handleText` is false (for a reader that writes no handle: the text is empty).
void TakeInsertSnapshot(const DrawingReader& reader, InsertSnapshot* snapshot,
                        bool handleText = true);

/// Writes the significant bytes of `handle` (right-aligned, leading bytes zero) into `text` as
/// two upper-case hexadecimal digits each, from the first nonzero byte on; all zero gives "".
/// Returns the length of the text.
size_t FormatHandleText(const uint8_t handle[8], char text[kHandleTextSize]);
