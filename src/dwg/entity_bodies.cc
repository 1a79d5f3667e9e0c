// The shared shapes of the entity bodies (extrusion, text options), the decoders of types 1 to
// 13, and the dispatch table that picks a type's decoder.
#include "dwg/entity_bodies.h"

#include "dwg/drawing_reader.h"
#include "dwg/entity_stream.h"
#include "dwg/record_cursor.h"

namespace {

int16_t Version() { return drawingReader.header.VersionIndex; }

// AC1006 and AC1009 drawings store extrusions and the "no z" marker.
bool Has3dFields() { return Version() >= kVersionAC1006; }

// In AC1006 and AC1009 drawings, entityFlags bit 2 clear: each point's z follows its y.
bool StoresZ() { return (entityRecord.entityFlags & 0x04) == 0; }

void TakePoint2(Point3* point) {
  point->x = TakeDouble();
  point->y = TakeDouble();
}

}  // namespace

void ReadExtrusion() {
  Point3& extrusion = entityRecord.extrusion;
  extrusion.x = TakeDouble();
  extrusion.y = TakeDouble();
  extrusion.z = TakeDouble();
}

void ReadTextOptions(uint16_t m) {
  EntityRecord& entity = entityRecord;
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
  if (bits & m)         entity.rotation = TakeDouble();
  if (bits & (m * 2))   entity.widthFactor = TakeDouble();
  if (bits & (m * 4))   entity.obliqueAngle = TakeDouble();
  if (bits & (m * 8))   entity.styleIndex = TakeByte();
  if (bits & (m * 16))  entity.generationFlags = TakeByte();
  if (bits & (m * 32))  entity.horizontalAlignment = TakeByte();
  if (bits & (m * 64))  { entity.alignPoint.x = TakeDouble(); entity.alignPoint.y = TakeDouble(); }
  if ((bits & (m * 128)) && Has3dFields())        ReadExtrusion();
  if ((bits & (m * 256)) && Version() == kVersionAC1009) entity.verticalAlignment = TakeByte();
  // clang-format on
}

void DecodeLine() {
  EntityRecord& entity = entityRecord;
  entity.points[0].z = entity.elevation;
  entity.points[1].z = entity.elevation;
  if (Has3dFields() && StoresZ()) entity.points[0].z = TakeDouble();
  TakePoint2(&entity.points[1]);
  if (Has3dFields() && StoresZ()) entity.points[1].z = TakeDouble();
  if (Has3dFields() && (entity.optionFlags & 0x01)) ReadExtrusion();
}

void DecodePoint() {
  EntityRecord& entity = entityRecord;
  entity.points[0].z = entity.elevation;
  entity.rotation = 0.0;
  if (Has3dFields() && StoresZ()) entity.points[0].z = TakeDouble();
  if (Has3dFields() && (entity.optionFlags & 0x01)) {
    ReadExtrusion();
    entity.rotation = TakeDouble();
  }
}

void DecodeCircle() {
  EntityRecord& entity = entityRecord;
  entity.points[0].z = entity.elevation;
  entity.radius = TakeDouble();
  if (Has3dFields() && (entity.optionFlags & 0x01)) ReadExtrusion();
}

void DecodeShape() {
  EntityRecord& entity = entityRecord;
  const uint16_t bits = entity.optionFlags;
  entity.points[0].z = entity.elevation;
  entity.rotation = 0.0;
  entity.widthFactor = 1.0;
  entity.shapeSize = TakeDouble();
  entity.shapeNumber = TakeByte();
  if (bits & 0x01) entity.rotation = TakeDouble();
  entity.shapeFile = TakeByte();
  if (bits & 0x04) entity.widthFactor = TakeDouble();
  if (bits & 0x08) SkipTaken(8);  // a double the program does not keep
  if (Has3dFields() && (bits & 0x10)) ReadExtrusion();
}

void DecodeText() {
  EntityRecord& entity = entityRecord;
  entity.points[0].z = entity.elevation;
  entity.height = TakeDouble();
  TakeString(entity.text, sizeof entity.text);
  ReadTextOptions(1);
}

void DecodeArc() {
  EntityRecord& entity = entityRecord;
  entity.points[0].z = entity.elevation;
  entity.radius = TakeDouble();
  entity.startAngle = TakeDouble();
  entity.endAngle = TakeDouble();
  if (Has3dFields() && (entity.optionFlags & 0x01)) ReadExtrusion();
}

void DecodeFourCorner() {
  EntityRecord& entity = entityRecord;
  entity.points[0].z = entity.elevation;
  entity.points[2].z = 0.0;
  entity.points[3].z = 0.0;
  TakePoint2(&entity.points[1]);
  TakePoint2(&entity.points[2]);
  TakePoint2(&entity.points[3]);
  if (Has3dFields() && (entity.optionFlags & 0x01)) ReadExtrusion();
}

void DecodeBlock() {
  EntityRecord& entity = entityRecord;
  const uint16_t bits = entity.optionFlags;
  entity.blockText[0] = '\0';
  entity.blockName[0] = '\0';
  entity.basePoint.z = entity.elevation;
  TakePoint2(&entity.basePoint);
  if (Has3dFields() && (bits & 0x01)) entity.basePoint.z = TakeDouble();
  if (Version() == kVersionAC1009 && (bits & 0x02))
    TakeString(entity.blockText, sizeof entity.blockText);
  if (Version() == kVersionAC1009 && (bits & 0x04))
    TakeString(entity.blockName, sizeof entity.blockName);
}

void DecodeEndblk() {}

namespace {

struct DecoderEntry {
  void (*decode)() = nullptr;            // nullptr: the type has no entry
  int16_t fromVersion = kVersionAC1002;  // the decoder runs from this VersionIndex on
  int16_t toVersion = kVersionAC1009;    // up to this one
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

bool DecodeEntityType() {
  const uint8_t type = entityRecord.entityType;
  if (type >= 25 || kDispatch[type].decode == nullptr) return false;
  const DecoderEntry& entry = kDispatch[type];
  if (Version() >= entry.fromVersion && Version() <= entry.toVersion) entry.decode();
  return true;
}
