// The shared shapes of the entity bodies (extrusion, text options), the decoders of types 1 to
// 13, and the dispatch table that picks a type's decoder.
#include "dwg/entity_bodies.h"

#include "dwg/drawing_reader.h"
#include "dwg/entity_stream.h"
#include "dwg/record_cursor.h"

namespace {

int16_t Version(DrawingReader* reader) { return reader->header.versionIndex; }

// AC1006 and AC1009 drawings store extrusions and the "no z" marker.
bool Has3dFields(DrawingReader* reader) { return Version(reader) >= kVersionAC1006; }

// In AC1006 and AC1009 drawings, entityFlags bit 2 clear: each point's z follows its y.
bool StoresZ(DrawingReader* reader) {
  return (reader->entityRecord.entityFlags & kEntityFlagElevation) == 0;
}

void TakePoint2(RecordCursor* cursor, Point3* point) {
  point->x = TakeDouble(cursor);
  point->y = TakeDouble(cursor);
}

}  // namespace

void ReadExtrusion(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  Point3& extrusion = reader->entityRecord.extrusion;
  extrusion.x = TakeDouble(cursor);
  extrusion.y = TakeDouble(cursor);
  extrusion.z = TakeDouble(cursor);
}

void ReadTextOptions(DrawingReader* reader, uint16_t m) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  const uint16_t bits = entity.optionFlags;
  entity.verticalAlignment = 0;
  entity.obliqueAngle = 0.0;
  entity.rotation = 0.0;
  entity.alignPoint = Point2{};
  entity.widthFactor = 1.0;
  entity.styleIndex = 0;
  entity.horizontalAlignment = 0;
  entity.generationFlags = 0;
  // clang-format off
  if (bits & m)         entity.rotation = TakeDouble(cursor);
  if (bits & (m * 2))   entity.widthFactor = TakeDouble(cursor);
  if (bits & (m * 4))   entity.obliqueAngle = TakeDouble(cursor);
  if (bits & (m * 8))   entity.styleIndex = TakeByte(cursor);
  if (bits & (m * 16))  entity.generationFlags = TakeByte(cursor);
  if (bits & (m * 32))  entity.horizontalAlignment = TakeByte(cursor);
  if (bits & (m * 64))  { entity.alignPoint.x = TakeDouble(cursor); entity.alignPoint.y = TakeDouble(cursor); }
  if ((bits & (m * 128)) && Has3dFields(reader))        ReadExtrusion(reader);
  if ((bits & (m * 256)) && Version(reader) == kVersionAC1009) entity.verticalAlignment = TakeByte(cursor);
  // clang-format on
}

void DecodeLine(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  entity.points[0].z = entity.elevation;
  entity.points[1].z = entity.elevation;
  if (Has3dFields(reader) && StoresZ(reader)) entity.points[0].z = TakeDouble(cursor);
  TakePoint2(cursor, &entity.points[1]);
  if (Has3dFields(reader) && StoresZ(reader)) entity.points[1].z = TakeDouble(cursor);
  if (Has3dFields(reader) && (entity.optionFlags & 0x01)) ReadExtrusion(reader);
}

void DecodePoint(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  entity.points[0].z = entity.elevation;
  entity.rotation = 0.0;
  if (Has3dFields(reader) && StoresZ(reader)) entity.points[0].z = TakeDouble(cursor);
  if (Has3dFields(reader) && (entity.optionFlags & 0x01)) {
    ReadExtrusion(reader);
    entity.rotation = TakeDouble(cursor);
  }
}

void DecodeCircle(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  entity.points[0].z = entity.elevation;
  entity.radius = TakeDouble(cursor);
  if (Has3dFields(reader) && (entity.optionFlags & 0x01)) ReadExtrusion(reader);
}

void DecodeShape(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  const uint16_t bits = entity.optionFlags;
  entity.points[0].z = entity.elevation;
  entity.rotation = 0.0;
  entity.widthFactor = 1.0;
  entity.shapeSize = TakeDouble(cursor);
  entity.shapeNumber = TakeByte(cursor);
  if (bits & 0x01) entity.rotation = TakeDouble(cursor);
  entity.shapeFile = TakeByte(cursor);
  if (bits & 0x04) entity.widthFactor = TakeDouble(cursor);
  if (bits & 0x08) SkipTaken(cursor, 8);  // a double the program does not keep
  if (Has3dFields(reader) && (bits & 0x10)) ReadExtrusion(reader);
}

void DecodeText(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  entity.points[0].z = entity.elevation;
  entity.height = TakeDouble(cursor);
  TakeString(cursor, entity.text, sizeof entity.text);
  ReadTextOptions(reader, 1);
}

void DecodeArc(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  entity.points[0].z = entity.elevation;
  entity.radius = TakeDouble(cursor);
  entity.startAngle = TakeDouble(cursor);
  entity.endAngle = TakeDouble(cursor);
  if (Has3dFields(reader) && (entity.optionFlags & 0x01)) ReadExtrusion(reader);
}

void DecodeFourCorner(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  entity.points[0].z = entity.elevation;
  entity.points[2].z = 0.0;
  entity.points[3].z = 0.0;
  TakePoint2(cursor, &entity.points[1]);
  TakePoint2(cursor, &entity.points[2]);
  TakePoint2(cursor, &entity.points[3]);
  if (Has3dFields(reader) && (entity.optionFlags & 0x01)) ReadExtrusion(reader);
}

void DecodeBlock(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  const uint16_t bits = entity.optionFlags;
  entity.blockText[0] = '\0';
  entity.blockName[0] = '\0';
  entity.basePoint.z = entity.elevation;
  TakePoint2(cursor, &entity.basePoint);
  if (Has3dFields(reader) && (bits & 0x01)) entity.basePoint.z = TakeDouble(cursor);
  if (Version(reader) == kVersionAC1009 && (bits & 0x02))
    TakeString(cursor, entity.blockText, sizeof entity.blockText);
  if (Version(reader) == kVersionAC1009 && (bits & 0x04))
    TakeString(cursor, entity.blockName, sizeof entity.blockName);
}

void DecodeEndblk(DrawingReader*) {}

namespace {

struct DecoderEntry {
  void (*decode)(DrawingReader*) = nullptr;  // nullptr: the type has no entry
  int16_t fromVersion = kVersionAC1002;      // the decoder runs from this VersionIndex on
  int16_t toVersion = kVersionAC1009;        // up to this one
};

// Indexed by entity type.
constexpr DecoderEntry kDispatch[25] = {
    /* 0 */ {},
    /* 1 LINE */ {DecodeLine},
    /* 2 POINT */ {DecodePoint},
    /* 3 CIRCLE */ {DecodeCircle},
    /* 4 SHAPE */ {DecodeShape},
    /* 5 */ {},
    /* 6 */ {},
    /* 7 TEXT */ {DecodeText},
    /* 8 ARC */ {DecodeArc},
    /* 9 TRACE */ {DecodeFourCorner},
    /* 10 */ {},
    /* 11 SOLID */ {DecodeFourCorner},
    /* 12 BLOCK */ {DecodeBlock},
    /* 13 ENDBLK */ {DecodeEndblk},
    /* 14 INSERT */ {DecodeInsert},
    /* 15 ATTDEF */ {DecodeAttdef},
    /* 16 ATTRIB */ {DecodeAttrib},
    /* 17 SEQEND */ {DecodeSeqend},
    /* 18 jump */ {},
    /* 19 POLYLINE */ {DecodePolyline},
    /* 20 VERTEX */ {DecodeVertex},
    /* 21 3DLINE */ {Decode3dLine, kVersionAC1003},
    /* 22 3DFACE */ {Decode3dFace, kVersionAC1003},
    /* 23 DIMENSION */ {DecodeDimension, kVersionAC1003},
    /* 24 VIEWPORT */ {DecodeViewport, kVersionAC1009},
};

}  // namespace

bool DecodeEntityType(DrawingReader* reader) {
  const uint8_t type = reader->entityRecord.entityType;
  if (type >= 25 || kDispatch[type].decode == nullptr) return false;
  const DecoderEntry& entry = kDispatch[type];
  if (Version(reader) >= entry.fromVersion && Version(reader) <= entry.toVersion)
    entry.decode(reader);
  return true;
}
