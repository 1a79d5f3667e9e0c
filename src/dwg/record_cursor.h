#pragma once
// The cursor over the data part of the current entity record, wherever it was read. Takes never
// pass the data part: a field that runs beyond it reads its missing bytes as zero and marks
// the cursor overrun, and the cursor stays at the end. Decoders stay straight-line code that
// mirrors the file layout; the overrun is looked at once per record.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

struct RecordCursor {
  const unsigned char* data = nullptr;  // the data part: in the record buffer or a stream's
  uint32_t position = 0;                // next byte of `data`
  uint32_t length = 0;                  // bytes of the data part in the buffer
  bool overrun = false;                 // a take asked for more bytes than the data part holds
};

/// Puts the cursor on the first of the `length` bytes at `data`, which stay valid while the
/// record is decoded.
void StartRecordCursor(RecordCursor* cursor, const unsigned char* data, uint32_t length);

/// Copies the next `count` bytes into `out` (zero where the data part has ended).
void TakeBytes(RecordCursor* cursor, void* out, size_t count);

/// Moves the cursor on by `count` bytes without keeping them.
inline void SkipTaken(RecordCursor* cursor, size_t count) {
  const size_t available = cursor->length - cursor->position;
  if (count > available) {
    cursor->overrun = true;
    count = available;
  }
  cursor->position += static_cast<uint32_t>(count);
}

/// Whether the next `count` bytes lie inside the data part.
inline bool CursorHolds(RecordCursor* cursor, uint32_t count) {
  return cursor->length - cursor->position >= count;
}

/// The next bytes of the data part, which holds them, as a little-endian number of their size.
template <typename Unsigned>
inline Unsigned TakeLittleEndian(RecordCursor* cursor) {
  const unsigned char* bytes = cursor->data + cursor->position;
  Unsigned value;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, bytes, sizeof value);
  } else {
    value = 0;
    for (size_t i = sizeof value; i-- > 0;) value = static_cast<Unsigned>((value << 8) | bytes[i]);
  }
  cursor->position += sizeof value;
  return value;
}

/// One unsigned byte.
inline uint8_t TakeByte(RecordCursor* cursor) {
  if (CursorHolds(cursor, 1)) return TakeLittleEndian<uint8_t>(cursor);
  cursor->overrun = true;
  return 0;
}

/// A 16-bit integer, low byte first.
inline int16_t TakeInt16(RecordCursor* cursor) {
  if (CursorHolds(cursor, 2)) return static_cast<int16_t>(TakeLittleEndian<uint16_t>(cursor));
  unsigned char bytes[2];
  TakeBytes(cursor, bytes, 2);
  return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
}

/// A little-endian 8-byte double.
inline double TakeDouble(RecordCursor* cursor) {
  uint64_t bits;
  if (CursorHolds(cursor, 8)) {
    bits = TakeLittleEndian<uint64_t>(cursor);
  } else {
    unsigned char bytes[8];
    TakeBytes(cursor, bytes, 8);
    bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
  }
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

/// A 16-bit length L and L bytes into `field` of `fieldSize` bytes: at most fieldSize - 1
/// bytes are kept and terminated; the cursor moves on by 2 + L.
void TakeString(RecordCursor* cursor, char* field, size_t fieldSize);

/// TakeString without the copy: the text that TakeString would leave in a field of `fieldSize`
/// bytes, read as a terminated text (up to its first NUL), in place in the data part.
inline std::string_view TakeStringInPlace(RecordCursor* cursor, size_t fieldSize) {
  const size_t length = static_cast<uint16_t>(TakeInt16(cursor));
  const size_t available = cursor->length - cursor->position;
  size_t kept = length < fieldSize - 1 ? length : fieldSize - 1;
  if (kept > available) kept = available;
  const char* text = reinterpret_cast<const char*>(cursor->data + cursor->position);
  kept = strnlen(text, kept);
  SkipTaken(cursor, length);
  return std::string_view(text, kept);
}
