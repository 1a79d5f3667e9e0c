// The decoders of types 14 to 24: insertions, attribute definitions, attributes, sequence ends,
// polylines, vertices, 3D lines and faces, dimensions and viewports.
#include "dwg/drawing_reader.h"
#include "dwg/entity_bodies.h"
#include "dwg/entity_stream.h"
#include "dwg/record_cursor.h"

namespace {

int16_t Version(DrawingReader* reader) { return reader->header.versionIndex; }

bool Has3dFields(DrawingReader* reader) { return Version(reader) >= kVersionAC1006; }

void TakePoint2(RecordCursor* cursor, Point3* point) {
  point->x = TakeDouble(cursor);
  point->y = TakeDouble(cursor);
}

void TakePoint3(RecordCursor* cursor, Point3* point) {
  TakePoint2(cursor, point);
  point->z = TakeDouble(cursor);
}

}  // namespace

void DecodeInsert(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  const uint16_t bits = entity.optionFlags;
  entity.insertPoint.z = entity.elevation;
  entity.blockIndex = TakeInt16(cursor);
  TakePoint2(cursor, &entity.insertPoint);
  entity.scale = Point3{1.0, 1.0, 1.0};
  entity.columnCount = 1;
  entity.rowCount = 1;
  entity.rotation = 0.0;
  entity.columnSpacing = 0.0;
  entity.rowSpacing = 0.0;
  entity.attribsFollow = (entity.entityFlags & kEntityFlagAttribsFollow) != 0;
  if (entity.attribsFollow) reader->sequenceOpen = true;
  // clang-format off
  if (bits & 0x001) entity.scale.x = TakeDouble(cursor);
  if (bits & 0x002) entity.scale.y = TakeDouble(cursor);
  if (bits & 0x004) entity.rotation = TakeDouble(cursor);
  if (bits & 0x008) entity.scale.z = TakeDouble(cursor);  // the z scale follows the rotation
  if (bits & 0x010) entity.columnCount = TakeInt16(cursor);
  if (bits & 0x020) entity.rowCount = TakeInt16(cursor);
  if (bits & 0x040) entity.columnSpacing = TakeDouble(cursor);
  if (bits & 0x080) entity.rowSpacing = TakeDouble(cursor);
  if ((bits & 0x100) && Has3dFields(reader)) ReadExtrusion(reader);
  // clang-format on
  entity.points[0] = entity.insertPoint;
}

void DecodeAttdef(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  TakePoint2(cursor, &entity.points[0]);
  entity.points[0].z = entity.elevation;
  entity.height = TakeDouble(cursor);
  TakeString(cursor, entity.defaultText, sizeof entity.defaultText);
  TakeString(cursor, entity.promptText, sizeof entity.promptText);
  TakeString(cursor, entity.attribTag, sizeof entity.attribTag);
  entity.attribFlags = TakeByte(cursor);
  ReadTextOptions(reader, 2);
}

void DecodeAttrib(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  TakePoint2(cursor, &entity.points[0]);
  entity.fieldLength = 0;
  entity.points[0].z = entity.elevation;
  entity.height = TakeDouble(cursor);
  TakeString(cursor, entity.attribValue, sizeof entity.attribValue);
  TakeString(cursor, entity.attribTag, sizeof entity.attribTag);
  entity.attribFlags = TakeByte(cursor);
  if (entity.optionFlags & 0x01) entity.fieldLength = TakeByte(cursor);
  ReadTextOptions(reader, 2);
}

void DecodeSeqend(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  reader->entityRecord.points[0].z = reader->entityRecord.elevation;
  if (reader->sequenceOpen) SkipTaken(cursor, 4);
  reader->sequenceOpen = false;
}

void DecodePolyline(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  const uint16_t bits = entity.optionFlags;
  entity.points[0].z = entity.elevation;
  entity.polylineFlags = 0;
  entity.meshCountM = entity.meshCountN = 0;
  entity.densityM = entity.densityN = 0;
  entity.curveType = 0;
  entity.startWidth = entity.endWidth = 0.0;
  reader->sequenceOpen = true;
  // clang-format off
  if (bits & 0x001) entity.polylineFlags = TakeByte(cursor);
  if (bits & 0x002) entity.startWidth = TakeDouble(cursor);
  if (bits & 0x004) entity.endWidth = TakeDouble(cursor);
  if (!Has3dFields(reader)) return;
  if (bits & 0x008) ReadExtrusion(reader);
  if (bits & 0x010) entity.meshCountM = TakeInt16(cursor);
  if (bits & 0x020) entity.meshCountN = TakeInt16(cursor);
  if (bits & 0x040) entity.densityM = TakeInt16(cursor);
  if (bits & 0x080) entity.densityN = TakeInt16(cursor);
  if (bits & 0x100) entity.curveType = TakeInt16(cursor);
  // clang-format on
}

void DecodeVertex(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  const uint16_t bits = entity.optionFlags;
  // In AC1009 drawings bit 14 makes the vertex a polyface face: no position, face indexes.
  const bool face = Version(reader) == kVersionAC1009 && (bits & 0x4000);
  entity.startWidth = entity.endWidth = entity.bulge = entity.tangentDirection = 0.0;
  entity.points[0].x = entity.points[0].y = 0.0;
  entity.vertexFlags = 0;
  entity.faceVertexCount = 0;
  entity.hasStartWidth = entity.hasEndWidth = false;
  entity.points[0].z = entity.elevation;
  for (int16_t& slot : entity.faceVertices) slot = 0;
  // clang-format off
  if (!face)         TakePoint2(cursor, &entity.points[0]);
  if (bits & 0x001) { entity.startWidth = TakeDouble(cursor); entity.hasStartWidth = true; }
  if (bits & 0x002) { entity.endWidth = TakeDouble(cursor); entity.hasEndWidth = true; }
  if (bits & 0x004)  entity.bulge = TakeDouble(cursor);
  if (bits & 0x008)  entity.vertexFlags = TakeByte(cursor);
  if (bits & 0x010)  entity.tangentDirection = TakeDouble(cursor);
  if ((bits & 0x020) && Has3dFields(reader) && !face) ReadExtrusion(reader);
  // clang-format on
  if (!face) return;
  const uint16_t slotBits[4] = {0x020, 0x040, 0x080, 0x100};
  for (int slot = 0; slot < 4; ++slot) {
    if (!(bits & slotBits[slot])) continue;
    entity.faceVertices[slot] = TakeInt16(cursor);
    ++entity.faceVertexCount;
  }
}

void Decode3dLine(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  const uint16_t bits = entity.optionFlags;
  // Up to AC1004 each z has its own option bit; from AC1006 on entityFlags bit 2 says none is
  // stored, and option bit 0 selects the extrusion.
  const bool storesZ = (entity.entityFlags & kEntityFlagElevation) == 0;
  const bool z0 = Has3dFields(reader) ? storesZ : (bits & 0x01) != 0;
  const bool z1 = Has3dFields(reader) ? storesZ : (bits & 0x02) != 0;
  entity.points[0].z = entity.points[1].z = 0.0;
  TakePoint2(cursor, &entity.points[0]);
  if (z0) entity.points[0].z = TakeDouble(cursor);
  TakePoint2(cursor, &entity.points[1]);
  if (z1) entity.points[1].z = TakeDouble(cursor);
  if (Has3dFields(reader) && (bits & 0x01)) ReadExtrusion(reader);
}

void Decode3dFace(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  const uint16_t bits = entity.optionFlags;
  const bool storesZ = (entity.entityFlags & kEntityFlagElevation) == 0;
  entity.invisibleEdges = 0;
  for (int corner = 0; corner < 4; ++corner) {
    Point3& point = entity.points[corner];
    point.z = 0.0;
    TakePoint2(cursor, &point);
    const bool hasZ = Has3dFields(reader) ? storesZ : (bits & (1u << corner)) != 0;
    if (hasZ) point.z = TakeDouble(cursor);
  }
  if (Has3dFields(reader) && (bits & 0x01)) entity.invisibleEdges = TakeInt16(cursor);
}

void DecodeDimension(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  const uint16_t bits = entity.optionFlags;
  const bool has3d = Has3dFields(reader);
  const bool ac1009 = Version(reader) == kVersionAC1009;
  entity.dimType = 0;
  entity.dimStyleWord = -1;
  entity.points[0].z = entity.elevation;
  entity.dimText[0] = '\0';
  for (int i = 3; i <= 7; ++i) entity.dimPoints[i] = Point3{};
  for (int i = 1; i <= 5; ++i) entity.dimReals[i] = 0.0;
  entity.dimPoints[1].z = 0.0;
  entity.dimPoint3Given = false;
  // clang-format off
  entity.dimBlockIndex = TakeInt16(cursor);
  TakePoint2(cursor, &entity.dimPoints[1]);
  if (has3d)            entity.dimPoints[1].z = TakeDouble(cursor);
  TakePoint2(cursor, &entity.dimPoints[2]);
  if (bits & 0x0001)    { TakePoint2(cursor, &entity.dimPoints[3]); entity.dimPoint3Given = true; }
  if (bits & 0x0002)    entity.dimType = TakeByte(cursor);
  if (bits & 0x0004)    TakeString(cursor, entity.dimText, sizeof entity.dimText);
  if (bits & 0x0008)    has3d ? TakePoint3(cursor, &entity.dimPoints[4]) : TakePoint2(cursor, &entity.dimPoints[4]);
  if (bits & 0x0010)    has3d ? TakePoint3(cursor, &entity.dimPoints[5]) : TakePoint2(cursor, &entity.dimPoints[5]);
  if (bits & 0x0020)    has3d ? TakePoint3(cursor, &entity.dimPoints[6]) : TakePoint2(cursor, &entity.dimPoints[6]);
  if (bits & 0x0040)    { TakePoint2(cursor, &entity.dimPoints[7]);
                          if (has3d) entity.dimPoints[7].z = entity.points[0].z; }
  if (bits & 0x0080)    entity.dimReals[1] = TakeDouble(cursor);
  if (bits & 0x0100)    entity.dimReals[2] = TakeDouble(cursor);
  if (ac1009 && (bits & 0x0200)) entity.dimReals[3] = TakeDouble(cursor);
  if (ac1009 && (bits & 0x0400)) entity.dimReals[4] = TakeDouble(cursor);
  if (has3d && (bits & 0x2000))  entity.dimReals[5] = TakeDouble(cursor);
  if (has3d && (bits & 0x4000))  ReadExtrusion(reader);
  if (ac1009 && (bits & 0x8000)) entity.dimStyleWord = TakeInt16(cursor);
  // clang-format on
}

void DecodeViewport(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  TakePoint3(cursor, &entity.viewportCenter);
  entity.viewportWidth = TakeDouble(cursor);
  entity.viewportHeight = TakeDouble(cursor);
  entity.viewportId = TakeInt16(cursor);
}
