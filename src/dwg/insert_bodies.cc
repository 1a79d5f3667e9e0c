// The decoders of types 14 to 24 (their defaults and what follows from their fields; the fields
// are in entity_layouts.h): insertions, attribute definitions, attributes, sequence ends,
// polylines, vertices, 3D lines and faces, dimensions and viewports.
#include "dwg/drawing_reader.h"
#include "dwg/entity_bodies.h"
#include "dwg/entity_layouts.h"
#include "dwg/entity_stream.h"

namespace {

// Supplies what the layout rows alone do not give for types 14 to 24, and the table that pairs
// layouts with decoders. The Prepare functions set values that stand when a record does not store
// a field, often z from the common field elevation; the Finish functions derive values from fields
// already taken. An INSERT with attributes and a POLYLINE set reader->sequenceOpen, which SEQEND
// clears and which rows marked whileSequenceOpen depend on.
void ElevationAsZ(EntityRecord* entity, DrawingReader*) { entity->points[0].z = entity->elevation; }

// An insertion whose attributes follow opens their sequence.
void PrepareInsert(EntityRecord* entity, DrawingReader* reader) {
  // A kPoint2 row writes only x and y, so a z set here outlasts it.
  entity->insertPoint.z = entity->elevation;
  entity->scale = Point3{1.0, 1.0, 1.0};
  entity->columnCount = 1;
  entity->rowCount = 1;
  entity->rotation = 0.0;
  entity->columnSpacing = 0.0;
  entity->rowSpacing = 0.0;
  entity->attribsFollow = (entity->entityFlags & kEntityFlagAttribsFollow) != 0;
  // Without the flag sequenceOpen is left as it was, not closed.
  if (entity->attribsFollow) reader->sequenceOpen = true;
}

// Copied only once the rows have filled insertPoint; in PrepareInsert its x and y would be stale.
void FinishInsert(EntityRecord* entity, DrawingReader*) { entity->points[0] = entity->insertPoint; }

void PrepareAttdef(EntityRecord* entity, DrawingReader*) {
  entity->points[0].z = entity->elevation;
  SetTextOptionDefaults(entity);
}

void PrepareAttrib(EntityRecord* entity, DrawingReader*) {
  entity->fieldLength = 0;
  entity->points[0].z = entity->elevation;
  SetTextOptionDefaults(entity);
}

void FinishSeqend(EntityRecord*, DrawingReader* reader) { reader->sequenceOpen = false; }

void PreparePolyline(EntityRecord* entity, DrawingReader* reader) {
  entity->points[0].z = entity->elevation;
  entity->polylineFlags = 0;
  entity->meshCountM = entity->meshCountN = 0;
  entity->densityM = entity->densityN = 0;
  entity->curveType = 0;
  entity->startWidth = entity->endWidth = 0.0;
  reader->sequenceOpen = true;
}

void PrepareVertex(EntityRecord* entity, DrawingReader*) {
  entity->startWidth = entity->endWidth = entity->bulge = entity->tangentDirection = 0.0;
  entity->points[0].x = entity->points[0].y = 0.0;
  entity->vertexFlags = 0;
  // Rows can only raise a count or set a flag to true, so this count and the flags below must
  // start cleared for each vertex.
  entity->faceVertexCount = 0;
  entity->hasStartWidth = entity->hasEndWidth = false;
  entity->points[0].z = entity->elevation;
  for (int16_t& slot : entity->faceVertices) slot = 0;
}

// The z of 3D lines and faces is never the elevation.
void Prepare3dLine(EntityRecord* entity, DrawingReader*) {
  // From AC1006 on a set kEntityFlagElevation means that no z is stored, and then this zero
  // stands.
  entity->points[0].z = entity->points[1].z = 0.0;
}

void Prepare3dFace(EntityRecord* entity, DrawingReader*) {
  entity->invisibleEdges = 0;
  for (Point3& point : entity->points) point.z = 0.0;
}

void PrepareDimension(EntityRecord* entity, DrawingReader*) {
  entity->dimType = 0;
  entity->dimStyleWord = -1;
  entity->points[0].z = entity->elevation;
  entity->dimText[0] = '\0';
  for (int i = 3; i <= 7; ++i) entity->dimPoints[i] = Point3{};
  for (int i = 1; i <= 5; ++i) entity->dimReals[i] = 0.0;
  entity->dimPoints[1].z = 0.0;
  entity->dimPoint3Given = false;
}

// Point 7 stores no z: from AC1006 on it is the first point's.
void FinishDimension(EntityRecord* entity, DrawingReader* reader) {
  // Needs the final z of the first point, so it runs after the rows. Option flags 0x0041 in AC1006
  // copy that z; in AC1004 point 7 keeps its value from PrepareDimension.
  if (reader->header.versionIndex >= kVersionAC1006 && (entity->optionFlags & 0x0040))
    entity->dimPoints[7].z = entity->points[0].z;
}

// N comes from the table itself, so rowCount always matches it. Only a pointer to the rows is
// kept, so the table must outlive the layout.
template <size_t N>
constexpr TypeLayout Layout(const char* name, const std::array<LayoutRow, N>& rows,
                            void (*decode)(DrawingReader*, bool),
                            int16_t fromVersion = kVersionAC1002) {
  return TypeLayout{name, rows.data(), N, fromVersion, kVersionAC1009, decode};
}

}  // namespace

// The index is the type minus 14: INSERT (14) is at 0 and VIEWPORT (24) at 10. The empty entry for
// 18 keeps POLYLINE (19) at 5.
const TypeLayout kLayoutsOfTypes14To24[11] = {
    Layout("INSERT", kInsertLayout, DecodeWithLayout<kInsertLayout, PrepareInsert, FinishInsert>),
    Layout("ATTDEF", kAttdefLayout, DecodeWithLayout<kAttdefLayout, PrepareAttdef>),
    Layout("ATTRIB", kAttribLayout, DecodeWithLayout<kAttribLayout, PrepareAttrib>),
    Layout("SEQEND", kSeqendLayout, DecodeWithLayout<kSeqendLayout, ElevationAsZ, FinishSeqend>),
    /* 18, the jump record: LayoutOfType */ {},
    Layout("POLYLINE", kPolylineLayout, DecodeWithLayout<kPolylineLayout, PreparePolyline>),
    Layout("VERTEX", kVertexLayout, DecodeWithLayout<kVertexLayout, PrepareVertex>),
    Layout("3DLINE", k3dLineLayout, DecodeWithLayout<k3dLineLayout, Prepare3dLine>, kVersionAC1003),
    Layout("3DFACE", k3dFaceLayout, DecodeWithLayout<k3dFaceLayout, Prepare3dFace>, kVersionAC1003),
    Layout("DIMENSION", kDimensionLayout,
           DecodeWithLayout<kDimensionLayout, PrepareDimension, FinishDimension>, kVersionAC1003),
    Layout("VIEWPORT", kViewportLayout, DecodeWithLayout<kViewportLayout>, kVersionAC1009),
};
