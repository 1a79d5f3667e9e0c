// The decoders of types 1 to 13 (their defaults; their fields are in entity_layouts.h), the
// common fields' defaults, and the table of every type's layout.
#include "dwg/entity_bodies.h"

#include "dwg/drawing_reader.h"
#include "dwg/entity_layouts.h"
#include "dwg/entity_stream.h"

// Turns the data part of one entity into the fields of entityRecord, guided by a table of layouts
// indexed by entity type. DecodeEntityType looks up the type's layout and calls its decoder, which
// sets the common defaults, takes the common fields, runs the type's Prepare function and then
// takes the type's own fields. The order matters: the Prepare functions copy the elevation just
// taken, and stored fields then overwrite the defaults. Because entityRecord is reused from entity
// to entity, a field without a default would keep the previous entity's value. LayoutStoresField
// answers from the same rows without reading anything.
void SetCommonDefaults(DrawingReader* reader) {
  EntityRecord& entity = reader->entityRecord;
  entity.color = 0;
  // The value for "no linetype stored" depends on the version, so code that tests for it must look
  // at versionIndex too.
  entity.linetypeIndex = reader->header.versionIndex == kVersionAC1009 ? 32767 : 256;
  entity.elevation = 0.0;
  entity.thickness = 0.0;
  entity.extrusion = Point3{};
  entity.handleLength = 0;
  for (uint8_t& byte : entity.handle) byte = 0;
}

// Covers every field of TextOptionRows except the extrusion, which SetCommonDefaults has already
// reset. The width factor starts at 1.0, not 0, because it is a scale.
void SetTextOptionDefaults(EntityRecord* entity) {
  entity->verticalAlignment = 0;
  entity->obliqueAngle = 0.0;
  entity->rotation = 0.0;
  entity->alignPoint = Point2{};
  entity->widthFactor = 1.0;
  entity->styleIndex = 0;
  entity->horizontalAlignment = 0;
  entity->generationFlags = 0;
}

namespace {

// Most types take the elevation as their first point's z.
void ElevationAsZ(EntityRecord* entity, DrawingReader*) { entity->points[0].z = entity->elevation; }

// Both ends start at the elevation. From AC1006 on, a stored z then replaces it; in an AC1004
// drawing with elevation 2.5 both stay at 2.5.
void PrepareLine(EntityRecord* entity, DrawingReader*) {
  entity->points[0].z = entity->elevation;
  entity->points[1].z = entity->elevation;
}

void PreparePoint(EntityRecord* entity, DrawingReader*) {
  entity->points[0].z = entity->elevation;
  // Stored only from AC1006 on and under option bit 0, so many points rely on this default.
  entity->rotation = 0.0;
}

// Only the angle and the width factor need defaults here; the size, the shape number and the file
// are in every SHAPE record.
void PrepareShape(EntityRecord* entity, DrawingReader*) {
  entity->points[0].z = entity->elevation;
  entity->rotation = 0.0;
  entity->widthFactor = 1.0;
}

void PrepareText(EntityRecord* entity, DrawingReader*) {
  entity->points[0].z = entity->elevation;
  SetTextOptionDefaults(entity);
}

// The corners after the first have no z.
void PrepareFourCorner(EntityRecord* entity, DrawingReader*) {
  entity->points[0].z = entity->elevation;
  entity->points[2].z = 0.0;
  entity->points[3].z = 0.0;
}

// The strings are stored only in AC1009 drawings, each under its own option bit, so they start
// empty. The base point's z is replaced when option bit 0 is set, from AC1006 on.
void PrepareBlock(EntityRecord* entity, DrawingReader*) {
  entity->blockText[0] = '\0';
  entity->blockName[0] = '\0';
  entity->basePoint.z = entity->elevation;
}

// Gives the type the full version range, AC1002 to AC1009. The entry keeps a pointer to `rows`,
// which must therefore be an array that lives as long as the program.
template <size_t N>
constexpr TypeLayout Layout(const char* name, const std::array<LayoutRow, N>& rows,
                            void (*decode)(DrawingReader*, bool)) {
  return TypeLayout{name, rows.data(), N, kVersionAC1002, kVersionAC1009, decode};
}

// Indexed by entity type.
constexpr TypeLayout kLayoutsOfTypes0To13[14] = {
    /* 0 */ {},
    Layout("LINE", kLineLayout, DecodeWithLayout<kLineLayout, PrepareLine>),
    Layout("POINT", kPointLayout, DecodeWithLayout<kPointLayout, PreparePoint>),
    Layout("CIRCLE", kCircleLayout, DecodeWithLayout<kCircleLayout, ElevationAsZ>),
    Layout("SHAPE", kShapeLayout, DecodeWithLayout<kShapeLayout, PrepareShape>),
    /* 5 */ {},
    /* 6 */ {},
    Layout("TEXT", kTextLayout, DecodeWithLayout<kTextLayout, PrepareText>),
    Layout("ARC", kArcLayout, DecodeWithLayout<kArcLayout, ElevationAsZ>),
    Layout("TRACE", kFourCornerLayout, DecodeWithLayout<kFourCornerLayout, PrepareFourCorner>),
    /* 10 */ {},
    Layout("SOLID", kFourCornerLayout, DecodeWithLayout<kFourCornerLayout, PrepareFourCorner>),
    Layout("BLOCK", kBlockLayout, DecodeWithLayout<kBlockLayout, PrepareBlock>),
    Layout("ENDBLK", kCommonOnlyLayout, DecodeWithLayout<kCommonOnlyLayout>),
};

constexpr TypeLayout kNoLayout{};
constexpr TypeLayout kJumpLayout{"JUMP"};  // followed by the walk, never decoded

}  // namespace

// Gives a layout for any number, falling back to kNoLayout, so callers test `rows` or `decode` for
// null. The second table starts at type 14: type 23 is its entry 9.
const TypeLayout& LayoutOfType(uint8_t type) {
  if (type < 14) return kLayoutsOfTypes0To13[type];
  // Tested before the range below, so a jump never takes an entry of the second table.
  if (type == kEntityJump) return kJumpLayout;
  if (type <= kEntityViewport) return kLayoutsOfTypes14To24[type - 14];
  return kNoLayout;
}

const char* EntityTypeName(uint8_t type) { return LayoutOfType(type).name; }

bool TypeFieldsStored(uint8_t type, int16_t version) {
  const TypeLayout& layout = LayoutOfType(type);
  return version >= layout.fromVersion && version <= layout.toVersion;
}

bool LayoutStoresField(uint8_t type, const RecordFacts& facts, uint16_t at) {
  const TypeLayout& layout = LayoutOfType(type);
  if (layout.rows == nullptr) return false;
  // A common field is found among the common rows; the type's own only in its versions.
  bool common = false;
  for (size_t i = 0; i < kCommonRowCount; ++i) {
    const LayoutRow& row = layout.rows[i];
    if (row.at != at) continue;
    // A row that is not stored does not end the search, as another row may store the same field
    // under other conditions.
    if (RowStored(row, facts)) return true;
    common = true;
  }
  // A field known to the common rows is settled by them alone; the type's own rows are not asked.
  if (common || !TypeFieldsStored(type, facts.version)) return false;
  for (size_t i = kCommonRowCount; i < layout.rowCount; ++i) {
    const LayoutRow& row = layout.rows[i];
    // Skipped bytes fill no field, so their `at` must not count as a match. VERTEX shows why the
    // loop goes on: points[0] has one row up to AC1006 and another for AC1009.
    if (row.kind != StoredForm::kSkip && row.at == at && RowStored(row, facts)) return true;
  }
  return false;
}

bool DecodeEntityType(DrawingReader* reader) {
  const uint8_t type = reader->entityRecord.entityType;
  const TypeLayout& layout = LayoutOfType(type);
  if (layout.decode == nullptr) {
    DecodeWithLayout<kCommonOnlyLayout>(reader, false);
    return false;
  }
  // Outside the type's versions the decoder stops after the common fields, and the result is still
  // true.
  layout.decode(reader, TypeFieldsStored(type, reader->header.versionIndex));
  return true;
}
