// The decoders of types 14 to 24: insertions, attribute definitions, attributes, sequence ends,
// polylines, vertices, 3D lines and faces, dimensions and viewports.
#include "dwg/drawing_reader.h"
#include "dwg/entity_bodies.h"
#include "dwg/entity_stream.h"
#include "dwg/record_cursor.h"

bool sequenceOpen = false;

namespace {

int16_t Version() { return drawingReader.header.VersionIndex; }

bool Has3dFields() { return Version() >= kVersionAC1006; }

void TakePoint2(Point3* point) {
  point->x = TakeDouble();
  point->y = TakeDouble();
}

void TakePoint3(Point3* point) {
  TakePoint2(point);
  point->z = TakeDouble();
}

}  // namespace

void DecodeInsert() {
  EntityRecord& entity = entityRecord;
  const uint16_t bits = entity.optionFlags;
  entity.insertPoint.z = entity.elevation;
  entity.blockIndex = TakeInt16();
  TakePoint2(&entity.insertPoint);
  entity.scale = Point3{1.0, 1.0, 1.0};
  entity.columnCount = 1;
  entity.rowCount = 1;
  entity.rotation = 0.0;
  entity.columnSpacing = 0.0;
  entity.rowSpacing = 0.0;
  entity.attribsFollow = (entity.entityFlags & 0x80) != 0;
  if (entity.attribsFollow) sequenceOpen = true;
  // clang-format off
  if (bits & 0x001) entity.scale.x = TakeDouble();
  if (bits & 0x002) entity.scale.y = TakeDouble();
  if (bits & 0x004) entity.rotation = TakeDouble();
  if (bits & 0x008) entity.scale.z = TakeDouble();  // the z scale follows the rotation
  if (bits & 0x010) entity.columnCount = TakeInt16();
  if (bits & 0x020) entity.rowCount = TakeInt16();
  if (bits & 0x040) entity.columnSpacing = TakeDouble();
  if (bits & 0x080) entity.rowSpacing = TakeDouble();
  if ((bits & 0x100) && Has3dFields()) ReadExtrusion();
  // clang-format on
  entity.points[0] = entity.insertPoint;
}

void DecodeAttdef() {
  EntityRecord& entity = entityRecord;
  TakePoint2(&entity.points[0]);
  entity.points[0].z = entity.elevation;
  entity.height = TakeDouble();
  TakeString(entity.defaultText, sizeof entity.defaultText);
  TakeString(entity.promptText, sizeof entity.promptText);
  TakeString(entity.attribTag, sizeof entity.attribTag);
  entity.attribFlags = TakeByte();
  ReadTextOptions(2);
}

void DecodeAttrib() {
  EntityRecord& entity = entityRecord;
  TakePoint2(&entity.points[0]);
  entity.fieldLength = 0;
  entity.points[0].z = entity.elevation;
  entity.height = TakeDouble();
  TakeString(entity.attribValue, sizeof entity.attribValue);
  TakeString(entity.attribTag, sizeof entity.attribTag);
  entity.attribFlags = TakeByte();
  if (entity.optionFlags & 0x01) entity.fieldLength = TakeByte();
  ReadTextOptions(2);
}

void DecodeSeqend() {
  entityRecord.points[0].z = entityRecord.elevation;
  if (sequenceOpen) SkipTaken(4);
  sequenceOpen = false;
}

void DecodePolyline() {
  EntityRecord& entity = entityRecord;
  const uint16_t bits = entity.optionFlags;
  entity.points[0].z = entity.elevation;
  entity.polylineFlags = 0;
  entity.meshCountM = entity.meshCountN = 0;
  entity.densityM = entity.densityN = 0;
  entity.curveType = 0;
  entity.startWidth = entity.endWidth = 0.0;
  sequenceOpen = true;
  // clang-format off
  if (bits & 0x001) entity.polylineFlags = TakeByte();
  if (bits & 0x002) entity.startWidth = TakeDouble();
  if (bits & 0x004) entity.endWidth = TakeDouble();
  if (!Has3dFields()) return;
  if (bits & 0x008) ReadExtrusion();
  if (bits & 0x010) entity.meshCountM = TakeInt16();
  if (bits & 0x020) entity.meshCountN = TakeInt16();
  if (bits & 0x040) entity.densityM = TakeInt16();
  if (bits & 0x080) entity.densityN = TakeInt16();
  if (bits & 0x100) entity.curveType = TakeInt16();
  // clang-format on
}

void DecodeVertex() {
  EntityRecord& entity = entityRecord;
  const uint16_t bits = entity.optionFlags;
  // In AC1009 drawings bit 14 makes the vertex a polyface face: no position, face indexes.
  const bool face = Version() == kVersionAC1009 && (bits & 0x4000);
  entity.startWidth = entity.endWidth = entity.bulge = entity.tangentDirection = 0.0;
  entity.points[0].x = entity.points[0].y = 0.0;
  entity.vertexFlags = 0;
  entity.faceVertexCount = 0;
  entity.hasStartWidth = entity.hasEndWidth = false;
  entity.points[0].z = entity.elevation;
  for (int16_t& slot : entity.faceVertices) slot = 0;
  // clang-format off
  if (!face)         TakePoint2(&entity.points[0]);
  if (bits & 0x001) { entity.startWidth = TakeDouble(); entity.hasStartWidth = true; }
  if (bits & 0x002) { entity.endWidth = TakeDouble(); entity.hasEndWidth = true; }
  if (bits & 0x004)  entity.bulge = TakeDouble();
  if (bits & 0x008)  entity.vertexFlags = TakeByte();
  if (bits & 0x010)  entity.tangentDirection = TakeDouble();
  if ((bits & 0x020) && Has3dFields() && !face) ReadExtrusion();
  // clang-format on
  if (!face) return;
  const uint16_t slotBits[4] = {0x020, 0x040, 0x080, 0x100};
  for (int slot = 0; slot < 4; ++slot) {
    if (!(bits & slotBits[slot])) continue;
    entity.faceVertices[slot] = TakeInt16();
    ++entity.faceVertexCount;
  }
}

void Decode3dLine() {
  EntityRecord& entity = entityRecord;
  const uint16_t bits = entity.optionFlags;
  // Up to AC1004 each z has its own option bit; from AC1006 on entityFlags bit 2 says none is
  // stored, and option bit 0 selects the extrusion.
  const bool storesZ = (entity.entityFlags & 0x04) == 0;
  const bool z0 = Has3dFields() ? storesZ : (bits & 0x01) != 0;
  const bool z1 = Has3dFields() ? storesZ : (bits & 0x02) != 0;
  entity.points[0].z = entity.points[1].z = 0.0;
  TakePoint2(&entity.points[0]);
  if (z0) entity.points[0].z = TakeDouble();
  TakePoint2(&entity.points[1]);
  if (z1) entity.points[1].z = TakeDouble();
  if (Has3dFields() && (bits & 0x01)) ReadExtrusion();
}

void Decode3dFace() {
  EntityRecord& entity = entityRecord;
  const uint16_t bits = entity.optionFlags;
  const bool storesZ = (entity.entityFlags & 0x04) == 0;
  entity.invisibleEdges = 0;
  for (int corner = 0; corner < 4; ++corner) {
    Point3& point = entity.points[corner];
    point.z = 0.0;
    TakePoint2(&point);
    const bool hasZ = Has3dFields() ? storesZ : (bits & (1u << corner)) != 0;
    if (hasZ) point.z = TakeDouble();
  }
  if (Has3dFields() && (bits & 0x01)) entity.invisibleEdges = TakeInt16();
}

void DecodeDimension() {
  EntityRecord& entity = entityRecord;
  const uint16_t bits = entity.optionFlags;
  const bool has3d = Has3dFields();
  const bool ac1009 = Version() == kVersionAC1009;
  entity.dimType = 0;
  entity.dimStyleWord = -1;
  entity.points[0].z = entity.elevation;
  entity.dimText[0] = '\0';
  for (int i = 3; i <= 7; ++i) entity.dimPoints[i] = Point3{};
  for (int i = 1; i <= 5; ++i) entity.dimReals[i] = 0.0;
  entity.dimPoints[1].z = 0.0;
  entity.dimPoint3Given = false;
  // clang-format off
  entity.dimBlockIndex = TakeInt16();
  TakePoint2(&entity.dimPoints[1]);
  if (has3d)            entity.dimPoints[1].z = TakeDouble();
  TakePoint2(&entity.dimPoints[2]);
  if (bits & 0x0001)    { TakePoint2(&entity.dimPoints[3]); entity.dimPoint3Given = true; }
  if (bits & 0x0002)    entity.dimType = TakeByte();
  if (bits & 0x0004)    TakeString(entity.dimText, sizeof entity.dimText);
  if (bits & 0x0008)    has3d ? TakePoint3(&entity.dimPoints[4]) : TakePoint2(&entity.dimPoints[4]);
  if (bits & 0x0010)    has3d ? TakePoint3(&entity.dimPoints[5]) : TakePoint2(&entity.dimPoints[5]);
  if (bits & 0x0020)    has3d ? TakePoint3(&entity.dimPoints[6]) : TakePoint2(&entity.dimPoints[6]);
  if (bits & 0x0040)    { TakePoint2(&entity.dimPoints[7]);
                          if (has3d) entity.dimPoints[7].z = entity.points[0].z; }
  if (bits & 0x0080)    entity.dimReals[1] = TakeDouble();
  if (bits & 0x0100)    entity.dimReals[2] = TakeDouble();
  if (ac1009 && (bits & 0x0200)) entity.dimReals[3] = TakeDouble();
  if (ac1009 && (bits & 0x0400)) entity.dimReals[4] = TakeDouble();
  if (has3d && (bits & 0x2000))  entity.dimReals[5] = TakeDouble();
  if (has3d && (bits & 0x4000))  ReadExtrusion();
  if (ac1009 && (bits & 0x8000)) entity.dimStyleWord = TakeInt16();
  // clang-format on
}

void DecodeViewport() {
  EntityRecord& entity = entityRecord;
  TakePoint3(&entity.viewportCenter);
  entity.viewportWidth = TakeDouble();
  entity.viewportHeight = TakeDouble();
  entity.viewportId = TakeInt16();
}
