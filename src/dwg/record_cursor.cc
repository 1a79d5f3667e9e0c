// The cursor over the current entity's data part.
#include "dwg/record_cursor.h"

#include <cstring>

#include "dwg/drawing_reader.h"

// Copies bytes and texts out of a record's data part without reading beyond it. StartRecordCursor
// comes first; after it position never exceeds length, which keeps the unsigned length - position
// from wrapping.
void StartRecordCursor(RecordCursor* cursor, const unsigned char* data, uint32_t length) {
  cursor->data = data;
  cursor->position = 0;
  cursor->length = length;
  cursor->overrun = false;
}

void TakeBytes(RecordCursor* cursor, void* out, size_t count) {
  size_t available = cursor->length - cursor->position;
  size_t taken = count < available ? count : available;
  std::memcpy(out, cursor->data + cursor->position, taken);
  // With 2 bytes left and a count of 4, two are copied and two zeroed.
  if (taken < count) {
    std::memset(static_cast<unsigned char*>(out) + taken, 0, count - taken);
    cursor->overrun = true;
  }
  cursor->position += static_cast<uint32_t>(taken);
}

void TakeString(RecordCursor* cursor, char* field, size_t fieldSize) {
  size_t length = static_cast<uint16_t>(TakeInt16(cursor));
  size_t available = cursor->length - cursor->position;
  size_t kept = length < fieldSize - 1 ? length : fieldSize - 1;
  if (kept > available) kept = available;
  std::memcpy(field, cursor->data + cursor->position, kept);
  field[kept] = '\0';
  // Skips the stored length, not kept, so the next field is found even after a cut text.
  SkipTaken(cursor, length);
}
