// Extended entity data: a 16-bit length, then items of one code byte and a value whose form
// the code gives.
#include <cstring>

#include "dwg/drawing_reader.h"
#include "dwg/entity_stream.h"

ExtendedDataItem extendedDataItem;

namespace {

void ReadPoint(Point3* point) {
  point->x = ReadDouble();
  point->y = ReadDouble();
  point->z = ReadDouble();
}

// A length byte and that many bytes, of which the first `capacity` are kept.
uint8_t ReadCounted(void* out, size_t capacity) {
  const uint8_t length = ReadByte();
  const size_t kept = length < capacity ? length : capacity;
  ReadBytes(out, kept);
  SkipBytes(length - kept);
  return static_cast<uint8_t>(kept);
}

void ReadExtendedItem() {
  ExtendedDataItem& item = extendedDataItem;
  const uint8_t code = ReadByte();
  item.groupCode = static_cast<int16_t>(1000 + static_cast<int8_t>(code));
  switch (code) {
    case 0:
      item.eedString[ReadCounted(item.eedString, 255)] = '\0';
      break;
    case 1:
      item.eedApplication = ReadInt16();
      break;
    case 2:
      item.eedControl = ReadByte() == 0 ? '{' : '}';
      break;
    case 3:
      item.eedLayer = ReadInt16();
      break;
    case 4:
      item.eedBinaryLength = ReadCounted(item.eedBinary, 127);
      break;
    case 5:
      ReadBytes(item.eedHandle, 8);
      break;
    case 10:
      ReadPoint(&item.eedPoint);
      break;
    case 11:
      ReadPoint(&item.eedWorldPosition);
      break;
    case 12:
      ReadPoint(&item.eedWorldDisplacement);
      break;
    case 13:
      ReadPoint(&item.eedWorldDirection);
      break;
    case 40:
      item.eedReal = ReadDouble();
      break;
    case 41:
      item.eedDistance = ReadDouble();
      break;
    case 42:
      item.eedScale = ReadDouble();
      break;
    case 70:
      item.eedInt16 = ReadInt16();
      break;
    case 71:
      item.eedInt32 = ReadInt32();
      break;
    default:
      break;  // the code byte alone
  }
}

void MarkOverrun() {
  entityWalk.eedOverrun = true;
  entityWalk.eedRemaining = 0;
  entityRecord.damaged = true;
}

}  // namespace

void BeginExtendedData() {
  EntityRecord& entity = entityRecord;
  entityWalk.eedBegun = true;
  entityWalk.eedRemaining = 0;
  if (entity.remainingLength < 2) {
    MarkOverrun();
    return;
  }
  const uint16_t length = static_cast<uint16_t>(ReadInt16());
  entity.remainingLength -= 2;
  entityWalk.eedRemaining = length;
  if (length > entity.remainingLength || drawingReader.readPastEnd) {
    // Items up to the record's end are still read; the record is damaged.
    entityWalk.eedRemaining = entity.remainingLength;
    entityWalk.eedOverrun = true;
    entity.damaged = true;
  }
}

int NextExtendedItem() {
  if (entityWalk.eedRemaining <= 0) return 0;
  const int64_t start = CurrentPosition();
  drawingReader.readPastEnd = false;
  ReadExtendedItem();
  const int64_t size = CurrentPosition() - start;
  if (size > entityWalk.eedRemaining || drawingReader.readPastEnd) {
    MarkOverrun();
    entityRecord.remainingLength = 0;
    return 1;
  }
  entityWalk.eedRemaining -= static_cast<int32_t>(size);
  entityRecord.remainingLength -= static_cast<uint16_t>(size);
  return 1;
}
