/*
 * Turns the reader's current entity, and single extended data items, into JSON keys and values.
 * PrintEntityFields writes the common fields first, then lets one switch on the entity type add
 * that type's own, and closes with the damage flag. Its helpers append to a line the caller has
 * already begun and leave it open, so the caller can add more keys before printing it.
 * ExtendedItemJson instead builds a separate object and returns its text. The values come straight
 * from the record, so ReadEntityBody has to run before PrintEntityFields.
 */
#include "entity_fields.h"

#include <cstring>

#include "dwg/drawing_reader.h"

namespace {

void Point3Field(JsonLine* line, const char* key, const Point3& point) {
  Point(line, key, point.x, point.y, point.z);
}

// Shared by TEXT, ATTDEF and ATTRIB, so a key added or renamed here changes all three. The align
// point goes out as two numbers, while the text's own point has three.
void TextOptionFields(JsonLine* line, const EntityRecord& e) {
  Double(line, "rotation", e.rotation);
  Double(line, "widthFactor", e.widthFactor);
  Double(line, "obliqueAngle", e.obliqueAngle);
  Int(line, "styleIndex", e.styleIndex);
  Int(line, "generationFlags", e.generationFlags);
  Int(line, "horizontalAlignment", e.horizontalAlignment);
  Point(line, "alignPoint", e.alignPoint.x, e.alignPoint.y);
  Int(line, "verticalAlignment", e.verticalAlignment);
}

// Reads `count` points from `points` on without a check, so the array must hold that many. Two
// points give [[1,2,0],[3,4,0]]; a count of 0 gives [].
void PointList(JsonLine* line, const char* key, const Point3* points, int count) {
  std::string json = "[";
  for (int i = 0; i < count; ++i) {
    if (i) json += ',';
    json += "[" + DoubleText(points[i].x) + "," + DoubleText(points[i].y) + "," +
            DoubleText(points[i].z) + "]";
  }
  Raw(line, key, json + "]");
}

void DimensionFields(JsonLine* line, const EntityRecord& e) {
  Int(line, "dimBlockIndex", e.dimBlockIndex);
  // Entries 1 to 7 are printed and entry 0 is passed over, so position 0 of the JSON array is
  // dimPoints[1] and position 6 is dimPoints[7].
  PointList(line, "dimPoints", e.dimPoints + 1, 7);
  Bool(line, "dimPoint3Given", e.dimPoint3Given);
  Int(line, "dimType", e.dimType);
  String(line, "dimText", e.dimText);
  std::string reals = "[";
  // Counted from 1 like the points above: position 0 of the JSON array is dimReals[1].
  for (int i = 1; i <= 5; ++i) reals += (i > 1 ? "," : "") + DoubleText(e.dimReals[i]);
  Raw(line, "dimReals", reals + "]");
  Int(line, "dimStyleWord", e.dimStyleWord);
}

void VertexFields(JsonLine* line, const EntityRecord& e) {
  Point3Field(line, "point", e.points[0]);
  Double(line, "startWidth", e.startWidth);
  Double(line, "endWidth", e.endWidth);
  Bool(line, "hasStartWidth", e.hasStartWidth);
  Bool(line, "hasEndWidth", e.hasEndWidth);
  Double(line, "bulge", e.bulge);
  Int(line, "vertexFlags", e.vertexFlags);
  Double(line, "tangentDirection", e.tangentDirection);
  // All four entries are written whatever faceVertexCount says, so the array has the same length
  // on each vertex line.
  Raw(line, "faceVertices",
      "[" + std::to_string(e.faceVertices[0]) + "," + std::to_string(e.faceVertices[1]) + "," +
          std::to_string(e.faceVertices[2]) + "," + std::to_string(e.faceVertices[3]) + "]");
  Int(line, "faceVertexCount", e.faceVertexCount);
}

void InsertFields(JsonLine* line, const EntityRecord& e) {
  Int(line, "blockIndex", e.blockIndex);
  Point3Field(line, "insertPoint", e.insertPoint);
  Point3Field(line, "scale", e.scale);
  Double(line, "rotation", e.rotation);
  Int(line, "columnCount", e.columnCount);
  Int(line, "rowCount", e.rowCount);
  Double(line, "columnSpacing", e.columnSpacing);
  Double(line, "rowSpacing", e.rowSpacing);
  Bool(line, "attribsFollow", e.attribsFollow);
}

// The fields the type's decoder sets.
void TypeFields(JsonLine* line, const EntityRecord& e) {
  // The same storage goes out under a key that suits the type: points[0] is "point" for a text but
  // "center" for a circle. A case may print only what the decoder of its type sets, since the
  // record has room for the fields of other types too.
  switch (e.entityType) {
    case kEntityLine:
    case kEntity3dLine:
      PointList(line, "points", e.points, 2);
      break;
    case kEntityPoint:
      Point3Field(line, "point", e.points[0]);
      Double(line, "rotation", e.rotation);
      break;
    case kEntityCircle:
    case kEntityArc:
      Point3Field(line, "center", e.points[0]);
      Double(line, "radius", e.radius);
      // An arc is a circle with two angles more, so both share the centre and radius above.
      if (e.entityType == kEntityArc) {
        Double(line, "startAngle", e.startAngle);
        Double(line, "endAngle", e.endAngle);
      }
      break;
    case kEntityShape:
      Point3Field(line, "point", e.points[0]);
      Double(line, "shapeSize", e.shapeSize);
      Int(line, "shapeNumber", e.shapeNumber);
      Double(line, "rotation", e.rotation);
      Int(line, "shapeFile", e.shapeFile);
      Double(line, "widthFactor", e.widthFactor);
      break;
    case kEntityText:
      Point3Field(line, "point", e.points[0]);
      Double(line, "height", e.height);
      String(line, "text", e.text);
      TextOptionFields(line, e);
      break;
    case kEntityTrace:
    case kEntitySolid:
    case kEntity3dFace:
      PointList(line, "points", e.points, 4);
      if (e.entityType == kEntity3dFace) Int(line, "invisibleEdges", e.invisibleEdges);
      break;
    case kEntityBlock:
      Point3Field(line, "basePoint", e.basePoint);
      String(line, "blockText", e.blockText);
      String(line, "blockName", e.blockName);
      break;
    case kEntityInsert:
      InsertFields(line, e);
      break;
    case kEntityAttdef:
    case kEntityAttrib:
      Point3Field(line, "point", e.points[0]);
      Double(line, "height", e.height);
      // A definition has a default and a prompt where an attribute has its value; the tag, flags
      // and text options that follow are common to both.
      if (e.entityType == kEntityAttdef) {
        String(line, "defaultText", e.defaultText);
        String(line, "promptText", e.promptText);
      } else {
        String(line, "attribValue", e.attribValue);
      }
      String(line, "attribTag", e.attribTag);
      Int(line, "attribFlags", e.attribFlags);
      if (e.entityType == kEntityAttrib) Int(line, "fieldLength", e.fieldLength);
      TextOptionFields(line, e);
      break;
    case kEntityPolyline:
      Int(line, "polylineFlags", e.polylineFlags);
      Double(line, "startWidth", e.startWidth);
      Double(line, "endWidth", e.endWidth);
      Int(line, "meshCountM", e.meshCountM);
      Int(line, "meshCountN", e.meshCountN);
      Int(line, "densityM", e.densityM);
      Int(line, "densityN", e.densityN);
      Int(line, "curveType", e.curveType);
      break;
    case kEntityVertex:
      VertexFields(line, e);
      break;
    case kEntityDimension:
      DimensionFields(line, e);
      break;
    case kEntityViewport:
      Point3Field(line, "viewportCenter", e.viewportCenter);
      Double(line, "viewportWidth", e.viewportWidth);
      Double(line, "viewportHeight", e.viewportHeight);
      Int(line, "viewportId", e.viewportId);
      break;
    // A type without a case, such as SEQEND, adds nothing and keeps its common fields.
    default:
      break;
  }
}

}  // namespace

void PrintEntityFields(JsonLine* line, const DrawingReader& reader, int32_t jumps, int decoded) {
  const EntityRecord& e = reader.entityRecord;
  Int(line, "offset", e.recordPosition);
  String(line, "stream", e.inExtras ? "extras" : "main");
  // The key is left out when no jump was followed, so its absence means 0.
  if (jumps) Int(line, "jumpsBefore", jumps);
  Int(line, "type", e.entityType);
  String(line, "typeName", EntityTypeName(e.entityType));
  Bool(line, "erased", e.erased);
  Int(line, "recordLength", e.recordLength);
  Int(line, "entityFlags", e.entityFlags);
  Int(line, "layerIndex", e.layerIndex);
  Int(line, "optionFlags", e.optionFlags);
  Int(line, "extraFlags", e.extraFlags);
  Int(line, "color", e.color);
  Int(line, "linetypeIndex", e.linetypeIndex);
  Double(line, "elevation", e.elevation);
  Double(line, "thickness", e.thickness);
  // Both handle keys are absent when the length is 0. Otherwise all 8 bytes are printed, 16
  // digits, even when handleLength is smaller.
  if (e.handleLength) {
    Int(line, "handleLength", e.handleLength);
    Hex(line, "handle", e.handle, 8);
  }
  // Filled by position: version, option flags, entity flags, extra flags. Swapping two of them
  // could still compile and would give the layout questions below wrong facts.
  const RecordFacts facts{reader.header.versionIndex, e.optionFlags, e.entityFlags, e.extraFlags};
  // Printed only if the layout for this type and these flags stores the word, so a missing key
  // differs from a stored 0.
  if (LayoutStoresField(e.entityType, facts, TAGSIFT_AT(extraWord)))
    Int(line, "extraWord", e.extraWord);
  Point3Field(line, "extrusion", e.extrusion);
  // Both conditions must hold: the body was decoded, and this version stores fields for the type.
  // Otherwise the line goes from the extrusion straight to the damage flag.
  if (decoded && TypeFieldsStored(e.entityType, reader.header.versionIndex)) TypeFields(line, e);
  Bool(line, "damaged", e.damaged);
}

// The object is opened and closed by hand because EndObjectAndPrint would send it to standard
// output; here the text goes into the caller's array. Group code 1070 with the value 5 gives
// {"groupCode":1070,"eedInt16":5}.
std::string ExtendedItemJson(const ExtendedDataItem& item) {
  JsonLine object;
  object.text = "{";
  Int(&object, "groupCode", item.groupCode);
  // Each listed code reads the one member that belongs to it; an unlisted code yields an object
  // with the group code alone.
  switch (item.groupCode) {
    case 1000:
      String(&object, "eedString", item.eedString);
      break;
    case 1001:
      Int(&object, "eedApplication", item.eedApplication);
      break;
    case 1002:
      // The control is a single character with no terminator, so its length is passed; the
      // overload that calls strlen would read past it.
      String(&object, "eedControl", &item.eedControl, 1);
      break;
    case 1003:
      Int(&object, "eedLayer", item.eedLayer);
      break;
    case 1004:
      // Binary data brings its own length, while the handle below is a fixed 8 bytes.
      Hex(&object, "eedBinary", item.eedBinary, item.eedBinaryLength);
      break;
    case 1005:
      Hex(&object, "eedHandle", item.eedHandle, 8);
      break;
    case 1010:
      Point3Field(&object, "eedPoint", item.eedPoint);
      break;
    case 1011:
      Point3Field(&object, "eedWorldPosition", item.eedWorldPosition);
      break;
    case 1012:
      Point3Field(&object, "eedWorldDisplacement", item.eedWorldDisplacement);
      break;
    case 1013:
      Point3Field(&object, "eedWorldDirection", item.eedWorldDirection);
      break;
    case 1040:
      Double(&object, "eedReal", item.eedReal);
      break;
    case 1041:
      Double(&object, "eedDistance", item.eedDistance);
      break;
    case 1042:
      Double(&object, "eedScale", item.eedScale);
      break;
    case 1070:
      Int(&object, "eedInt16", item.eedInt16);
      break;
    case 1071:
      Int(&object, "eedInt32", item.eedInt32);
      break;
    default:
      break;
  }
  return object.text + "}";
}
