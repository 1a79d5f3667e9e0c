#pragma once
// The cursor over the data part of the current entity record in the record buffer. Takes never
// pass the data part: a field that runs beyond it reads its missing bytes as zero and marks
// the cursor overrun, and the cursor stays at the end. Decoders stay straight-line code that
// mirrors the file layout; the overrun is looked at once per record.
#include <cstddef>
#include <cstdint>

struct RecordCursor {
  uint32_t position = 0;  // next byte of drawingReader.recordBuffer
  uint32_t length = 0;    // bytes of the data part in the buffer
  bool overrun = false;   // a take asked for more bytes than the data part holds
};

extern RecordCursor recordCursor;

/// Puts the cursor on the first of `length` bytes of the record buffer.
void StartRecordCursor(uint32_t length);

/// Copies the next `count` bytes into `out` (zero where the data part has ended).
void TakeBytes(void* out, size_t count);

/// Moves the cursor on by `count` bytes without keeping them.
void SkipTaken(size_t count);

/// One unsigned byte.
uint8_t TakeByte();

/// A 16-bit integer, low byte first.
int16_t TakeInt16();

/// A little-endian 8-byte double.
double TakeDouble();

/// A 16-bit length L and L bytes into `field` of `fieldSize` bytes: at most fieldSize - 1
/// bytes are kept and terminated; the cursor moves on by 2 + L.
void TakeString(char* field, size_t fieldSize);
