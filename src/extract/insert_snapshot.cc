// Copying the qualifying insertion before its attributes are read.
#include "extract/insert_snapshot.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dwg/drawing_reader.h"
#include "dwg/record_layout.h"

namespace {

/// "00" to "FF": each byte's two hexadecimal digits.
constexpr auto kHexPairs = [] {
  std::array<char, 512> pairs{};
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  for (size_t byte = 0; byte < 256; ++byte) {
    pairs[2 * byte] = kHexDigits[byte >> 4];
    pairs[2 * byte + 1] = kHexDigits[byte & 0x0F];
  }
  return pairs;
}();

}  // namespace

size_t FormatHandleText(const uint8_t handle[8], char text[kHandleTextSize]) {
  uint64_t bytes;
  std::memcpy(&bytes, handle, 8);
  // The leading zero bytes are the low ones of a little-endian load, the high ones else.
  const int zeros = bytes == 0                                   ? 8
                    : std::endian::native == std::endian::little ? std::countr_zero(bytes) / 8
                                                                 : std::countl_zero(bytes) / 8;
  char* out = text;
  for (const uint8_t* byte = handle + zeros; byte < handle + 8; ++byte, out += 2)
    std::memcpy(out, &kHexPairs[size_t{2} * *byte], 2);
  *out = '\0';
  return static_cast<size_t>(out - text);
}

void TakeInsertSnapshot(const DrawingReader& reader, InsertSnapshot* snapshot, bool handleText) {
  const EntityRecord& insert = reader.entityRecord;
  snapshot->blockIndex = insert.blockIndex;
  snapshot->insertPoint = insert.insertPoint;
  snapshot->layerIndex = insert.layerIndex;
  snapshot->rotation = insert.rotation;
  snapshot->scale = insert.scale;
  snapshot->extrusion = insert.extrusion;
  // Only an entity that stores a handle has one: the reader may keep an earlier entity's bytes.
  const bool hasHandle = handleText && reader.header.handlesEnabled != 0 &&
                         insert.handleLength != 0 && (insert.entityFlags & kEntityFlagHandle) != 0;
  if (hasHandle) {
    snapshot->handleLength =
        static_cast<uint8_t>(FormatHandleText(insert.handle, snapshot->handleText));
  } else {
    snapshot->handleText[0] = '\0';
    snapshot->handleLength = 0;
  }
}
