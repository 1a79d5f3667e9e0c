// Extended entity data: a 16-bit length, then items of one code byte and a value whose form
// the code gives.
#include <cstring>

#include "dwg/drawing_reader.h"
#include "dwg/entity_stream.h"

namespace {

// Walks one entity's extended data item by item. BeginExtendedData must run first: it reads the
// 16-bit length into entityWalk.eedRemaining, and NextExtendedItem then decodes one item per call
// into the shared reader->extendedDataItem until that budget is used up. Both also charge
// entityRecord.remainingLength, so that bytes taken here no longer count as left in the record,
// and data that runs too far marks the record damaged.
void ReadPoint(DrawingReader* reader, Point3* point) {
  point->x = ReadDouble(reader);
  point->y = ReadDouble(reader);
  point->z = ReadDouble(reader);
}

// A length byte and that many bytes, of which the first `capacity` are kept.
uint8_t ReadCounted(DrawingReader* reader, void* out, size_t capacity) {
  const uint8_t length = ReadByte(reader);
  const size_t kept = length < capacity ? length : capacity;
  ReadBytes(reader, out, kept);
  SkipBytes(reader, length - kept);
  return static_cast<uint8_t>(kept);
}

// Only the field of the current code is written; the others keep what earlier items left, so
// groupCode decides which one holds.
void ReadExtendedItem(DrawingReader* reader) {
  ExtendedDataItem& item = reader->extendedDataItem;
  const uint8_t code = ReadByte(reader);
  // The signed cast turns code 71 into 1071 and code 255 into 999.
  item.groupCode = static_cast<int16_t>(1000 + static_cast<int8_t>(code));
  switch (code) {
    case 0:
      // Up to 255 characters are kept, so the terminator can land at index 255 and the field needs
      // 256 bytes.
      item.eedString[ReadCounted(reader, item.eedString, 255)] = '\0';
      break;
    case 1:
      item.eedApplication = ReadInt16(reader);
      break;
    case 2:
      item.eedControl = ReadByte(reader) == 0 ? '{' : '}';
      break;
    case 3:
      item.eedLayer = ReadInt16(reader);
      break;
    case 4:
      item.eedBinaryLength = ReadCounted(reader, item.eedBinary, 127);
      break;
    case 5:
      ReadBytes(reader, item.eedHandle, 8);
      break;
    case 10:
      ReadPoint(reader, &item.eedPoint);
      break;
    case 11:
      ReadPoint(reader, &item.eedWorldPosition);
      break;
    case 12:
      ReadPoint(reader, &item.eedWorldDisplacement);
      break;
    case 13:
      ReadPoint(reader, &item.eedWorldDirection);
      break;
    case 40:
      item.eedReal = ReadDouble(reader);
      break;
    case 41:
      item.eedDistance = ReadDouble(reader);
      break;
    case 42:
      item.eedScale = ReadDouble(reader);
      break;
    case 70:
      item.eedInt16 = ReadInt16(reader);
      break;
    case 71:
      item.eedInt32 = ReadInt32(reader);
      break;
    default:
      break;  // the code byte alone
  }
}

void MarkOverrun(DrawingReader* reader) {
  reader->entityWalk.eedOverrun = true;
  reader->entityWalk.eedRemaining = 0;
  reader->entityRecord.damaged = true;
}

}  // namespace

void BeginExtendedData(DrawingReader* reader) {
  EntityRecord& entity = reader->entityRecord;
  reader->entityWalk.eedBegun = true;
  reader->entityWalk.eedRemaining = 0;
  if (entity.remainingLength < 2) {
    MarkOverrun(reader);
    return;
  }
  // Unsigned, so that 40000 stays 40000 and does not become a negative budget, which would end the
  // walk at once.
  const uint16_t length = static_cast<uint16_t>(ReadInt16(reader));
  entity.remainingLength -= 2;
  reader->entityWalk.eedRemaining = length;
  if (length > entity.remainingLength || reader->readPastEnd) {
    // Items up to the record's end are still read; the record is damaged.
    reader->entityWalk.eedRemaining = entity.remainingLength;
    reader->entityWalk.eedOverrun = true;
    entity.damaged = true;
  }
}

// Returns 1 even for an item that ran over; the overrun zeroes eedRemaining, so the following call
// returns 0.
int NextExtendedItem(DrawingReader* reader) {
  if (reader->entityWalk.eedRemaining <= 0) return 0;
  const int64_t start = CurrentPosition(reader);
  // Cleared first so that the test below sees only this item's reads.
  reader->readPastEnd = false;
  ReadExtendedItem(reader);
  const int64_t size = CurrentPosition(reader) - start;
  if (size > reader->entityWalk.eedRemaining || reader->readPastEnd) {
    MarkOverrun(reader);
    reader->entityRecord.remainingLength = 0;
    return 1;
  }
  reader->entityWalk.eedRemaining -= static_cast<int32_t>(size);
  reader->entityRecord.remainingLength -= static_cast<uint16_t>(size);
  return 1;
}
