// The cursor over the current entity's data part.
#include "dwg/record_cursor.h"

#include <cstring>

#include "dwg/drawing_reader.h"

RecordCursor recordCursor;

void StartRecordCursor(uint32_t length) {
  recordCursor.position = 0;
  recordCursor.length = length;
  recordCursor.overrun = false;
}

void TakeBytes(void* out, size_t count) {
  RecordCursor& cursor = recordCursor;
  size_t available = cursor.length - cursor.position;
  size_t taken = count < available ? count : available;
  std::memcpy(out, drawingReader.recordBuffer + cursor.position, taken);
  if (taken < count) {
    std::memset(static_cast<unsigned char*>(out) + taken, 0, count - taken);
    cursor.overrun = true;
  }
  cursor.position += static_cast<uint32_t>(taken);
}

void SkipTaken(size_t count) {
  RecordCursor& cursor = recordCursor;
  size_t available = cursor.length - cursor.position;
  if (count > available) {
    cursor.overrun = true;
    count = available;
  }
  cursor.position += static_cast<uint32_t>(count);
}

uint8_t TakeByte() {
  uint8_t value;
  TakeBytes(&value, 1);
  return value;
}

int16_t TakeInt16() {
  unsigned char bytes[2];
  TakeBytes(bytes, 2);
  return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
}

double TakeDouble() {
  unsigned char bytes[8];
  TakeBytes(bytes, 8);
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void TakeString(char* field, size_t fieldSize) {
  size_t length = static_cast<uint16_t>(TakeInt16());
  RecordCursor& cursor = recordCursor;
  size_t available = cursor.length - cursor.position;
  size_t kept = length < fieldSize - 1 ? length : fieldSize - 1;
  if (kept > available) kept = available;
  std::memcpy(field, drawingReader.recordBuffer + cursor.position, kept);
  field[kept] = '\0';
  SkipTaken(length);
}
