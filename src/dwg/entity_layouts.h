#pragma once
// The layout of each entity type's data part: the common fields, then the type's own fields in
// file order, each with the condition under which it is stored (record_layout.h). The decoders
// take the fields by these rows; what a decoder does besides (the defaults of the fields that
// may be absent) is in entity_bodies.cc and insert_bodies.cc.
#include <array>

#include "dwg/entity_stream.h"
#include "dwg/record_layout.h"

/// The optional text fields of TEXT (m = 1) and of ATTDEF and ATTRIB (m = 2), selected by the
/// bits m, m*2, ... m*256 of optionFlags.
constexpr std::array<LayoutRow, 9> TextOptionRows(uint16_t m) {
  return {
      TAGSIFT_TAKE(kDouble, rotation).Option(m),
      TAGSIFT_TAKE(kDouble, widthFactor).Option(m * 2),
      TAGSIFT_TAKE(kDouble, obliqueAngle).Option(m * 4),
      TAGSIFT_TAKE(kByte, styleIndex).Option(m * 8),
      TAGSIFT_TAKE(kByte, generationFlags).Option(m * 16),
      TAGSIFT_TAKE(kByte, horizontalAlignment).Option(m * 32),
      TAGSIFT_TAKE(kPoint2, alignPoint).Option(m * 64),
      TAGSIFT_TAKE(kPoint3, extrusion).Option(m * 128).From(kVersionAC1006),
      TAGSIFT_TAKE(kByte, verticalAlignment).Option(m * 256).Only(kVersionAC1009),
  };
}

/// The extrusion of the types that store it under option bit 0 from AC1006 on.
inline constexpr LayoutRow kExtrusionOnBit0 =
    TAGSIFT_TAKE(kPoint3, extrusion).Option(0x01).From(kVersionAC1006);

/// A point's z of a type with the z marker: from AC1006 on, stored unless entityFlags says none is.
#define TAGSIFT_MARKED_Z(member) \
  TAGSIFT_TAKE(kDouble, member).From(kVersionAC1006).FlagClear(kEntityFlagElevation)

// LINE (1)
inline constexpr auto kLineLayout =
    JoinRows(CommonRows(true), Rows(TAGSIFT_TAKE(kPoint2, points[0]), TAGSIFT_MARKED_Z(points[0].z),
                                    TAGSIFT_TAKE(kPoint2, points[1]), TAGSIFT_MARKED_Z(points[1].z),
                                    kExtrusionOnBit0));

// POINT (2): the angle follows the extrusion, under the same bit.
inline constexpr auto kPointLayout =
    JoinRows(CommonRows(true),
             Rows(TAGSIFT_TAKE(kPoint2, points[0]), TAGSIFT_MARKED_Z(points[0].z), kExtrusionOnBit0,
                  TAGSIFT_TAKE(kDouble, rotation).Option(0x01).From(kVersionAC1006)));

// CIRCLE (3)
inline constexpr auto kCircleLayout = JoinRows(
    CommonRows(false),
    Rows(TAGSIFT_TAKE(kPoint2, points[0]), TAGSIFT_TAKE(kDouble, radius), kExtrusionOnBit0));

// SHAPE (4): bit 1 is not used; bit 3 stores a double the program does not keep.
inline constexpr auto kShapeLayout =
    JoinRows(CommonRows(false),
             Rows(TAGSIFT_TAKE(kPoint2, points[0]), TAGSIFT_TAKE(kDouble, shapeSize),
                  TAGSIFT_TAKE(kByte, shapeNumber), TAGSIFT_TAKE(kDouble, rotation).Option(0x01),
                  TAGSIFT_TAKE(kByte, shapeFile), TAGSIFT_TAKE(kDouble, widthFactor).Option(0x04),
                  Passed(8).Option(0x08),
                  TAGSIFT_TAKE(kPoint3, extrusion).Option(0x10).From(kVersionAC1006)));

// TEXT (7)
inline constexpr auto kTextLayout =
    JoinRows(CommonRows(false),
             Rows(TAGSIFT_TAKE(kPoint2, points[0]), TAGSIFT_TAKE(kDouble, height),
                  TAGSIFT_TAKE(kString, text)),
             TextOptionRows(1));

// ARC (8)
inline constexpr auto kArcLayout = JoinRows(
    CommonRows(false),
    Rows(TAGSIFT_TAKE(kPoint2, points[0]), TAGSIFT_TAKE(kDouble, radius),
         TAGSIFT_TAKE(kDouble, startAngle), TAGSIFT_TAKE(kDouble, endAngle), kExtrusionOnBit0));

// TRACE (9) and SOLID (11): four x, y corners.
inline constexpr auto kFourCornerLayout = JoinRows(
    CommonRows(false),
    Rows(TAGSIFT_TAKE(kPoint2, points[0]), TAGSIFT_TAKE(kPoint2, points[1]),
         TAGSIFT_TAKE(kPoint2, points[2]), TAGSIFT_TAKE(kPoint2, points[3]), kExtrusionOnBit0));

// BLOCK (12): the strings exist only in AC1009 drawings.
inline constexpr auto kBlockLayout = JoinRows(
    CommonRows(false), Rows(TAGSIFT_TAKE(kPoint2, basePoint),
                            TAGSIFT_TAKE(kDouble, basePoint.z).Option(0x01).From(kVersionAC1006),
                            TAGSIFT_TAKE(kString, blockText).Option(0x02).Only(kVersionAC1009),
                            TAGSIFT_TAKE(kString, blockName).Option(0x04).Only(kVersionAC1009)));

// ENDBLK (13), and the types without fields of their own.
inline constexpr auto kCommonOnlyLayout = CommonRows(false);

// INSERT (14): the z scale follows the rotation.
inline constexpr auto kInsertLayout = JoinRows(
    CommonRows(false),
    Rows(TAGSIFT_TAKE(kInt16, blockIndex), TAGSIFT_TAKE(kPoint2, insertPoint),
         TAGSIFT_TAKE(kDouble, scale.x).Option(0x001), TAGSIFT_TAKE(kDouble, scale.y).Option(0x002),
         TAGSIFT_TAKE(kDouble, rotation).Option(0x004),
         TAGSIFT_TAKE(kDouble, scale.z).Option(0x008),
         TAGSIFT_TAKE(kInt16, columnCount).Option(0x010),
         TAGSIFT_TAKE(kInt16, rowCount).Option(0x020),
         TAGSIFT_TAKE(kDouble, columnSpacing).Option(0x040),
         TAGSIFT_TAKE(kDouble, rowSpacing).Option(0x080),
         TAGSIFT_TAKE(kPoint3, extrusion).Option(0x100).From(kVersionAC1006)));

// ATTDEF (15): bit 0 is not used; the text options begin at bit 1.
inline constexpr auto kAttdefLayout =
    JoinRows(CommonRows(false),
             Rows(TAGSIFT_TAKE(kPoint2, points[0]), TAGSIFT_TAKE(kDouble, height),
                  TAGSIFT_TAKE(kString, defaultText), TAGSIFT_TAKE(kString, promptText),
                  TAGSIFT_TAKE(kString, attribTag), TAGSIFT_TAKE(kByte, attribFlags)),
             TextOptionRows(2));

// ATTRIB (16): the field length on bit 0, the text options from bit 1.
inline constexpr auto kAttribLayout =
    JoinRows(CommonRows(false),
             Rows(TAGSIFT_TAKE(kPoint2, points[0]), TAGSIFT_TAKE(kDouble, height),
                  TAGSIFT_TAKE(kString, attribValue), TAGSIFT_TAKE(kString, attribTag),
                  TAGSIFT_TAKE(kByte, attribFlags), TAGSIFT_TAKE(kByte, fieldLength).Option(0x01)),
             TextOptionRows(2));

// SEQEND (17): four bytes while a sequence of attributes or vertices is open.
inline constexpr auto kSeqendLayout =
    JoinRows(CommonRows(false), Rows(Passed(4).WhileSequenceOpen()));

// POLYLINE (19): up to AC1004 only the flags and the widths.
inline constexpr auto kPolylineLayout = JoinRows(
    CommonRows(false), Rows(TAGSIFT_TAKE(kByteAsInt16, polylineFlags).Option(0x001),
                            TAGSIFT_TAKE(kDouble, startWidth).Option(0x002),
                            TAGSIFT_TAKE(kDouble, endWidth).Option(0x004),
                            TAGSIFT_TAKE(kPoint3, extrusion).Option(0x008).From(kVersionAC1006),
                            TAGSIFT_TAKE(kInt16, meshCountM).Option(0x010).From(kVersionAC1006),
                            TAGSIFT_TAKE(kInt16, meshCountN).Option(0x020).From(kVersionAC1006),
                            TAGSIFT_TAKE(kInt16, densityM).Option(0x040).From(kVersionAC1006),
                            TAGSIFT_TAKE(kInt16, densityN).Option(0x080).From(kVersionAC1006),
                            TAGSIFT_TAKE(kInt16, curveType).Option(0x100).From(kVersionAC1006)));

/// VERTEX option bit 14: in AC1009 drawings the vertex is a polyface face, with no position and
/// up to four vertex numbers on bits 5 to 8.
inline constexpr uint16_t kVertexFace = 0x4000;

// VERTEX (20)
inline constexpr auto kVertexLayout =
    JoinRows(CommonRows(false),
             Rows(TAGSIFT_TAKE(kPoint2, points[0]).UpTo(kVersionAC1006),
                  TAGSIFT_TAKE(kPoint2, points[0]).Only(kVersionAC1009).OptionClear(kVertexFace),
                  TAGSIFT_TAKE(kDouble, startWidth).Option(0x001).Marks(TAGSIFT_AT(hasStartWidth)),
                  TAGSIFT_TAKE(kDouble, endWidth).Option(0x002).Marks(TAGSIFT_AT(hasEndWidth)),
                  TAGSIFT_TAKE(kDouble, bulge).Option(0x004),
                  TAGSIFT_TAKE(kByteAsInt16, vertexFlags).Option(0x008),
                  TAGSIFT_TAKE(kDouble, tangentDirection).Option(0x010),
                  TAGSIFT_TAKE(kPoint3, extrusion).Option(0x020).Only(kVersionAC1006),
                  TAGSIFT_TAKE(kPoint3, extrusion)
                      .Option(0x020)
                      .Only(kVersionAC1009)
                      .OptionClear(kVertexFace),
                  TAGSIFT_TAKE(kInt16, faceVertices[0])
                      .Option(kVertexFace | 0x020)
                      .Only(kVersionAC1009)
                      .Counts(TAGSIFT_AT(faceVertexCount)),
                  TAGSIFT_TAKE(kInt16, faceVertices[1])
                      .Option(kVertexFace | 0x040)
                      .Only(kVersionAC1009)
                      .Counts(TAGSIFT_AT(faceVertexCount)),
                  TAGSIFT_TAKE(kInt16, faceVertices[2])
                      .Option(kVertexFace | 0x080)
                      .Only(kVersionAC1009)
                      .Counts(TAGSIFT_AT(faceVertexCount)),
                  TAGSIFT_TAKE(kInt16, faceVertices[3])
                      .Option(kVertexFace | 0x100)
                      .Only(kVersionAC1009)
                      .Counts(TAGSIFT_AT(faceVertexCount))));

// 3DLINE (21, from AC1003): up to AC1004 each z has its own option bit; from AC1006 on the z
// marker says whether any is stored, and bit 0 selects the extrusion.
inline constexpr auto k3dLineLayout = JoinRows(
    CommonRows(true), Rows(TAGSIFT_TAKE(kPoint2, points[0]),
                           TAGSIFT_TAKE(kDouble, points[0].z).Option(0x01).UpTo(kVersionAC1004),
                           TAGSIFT_MARKED_Z(points[0].z), TAGSIFT_TAKE(kPoint2, points[1]),
                           TAGSIFT_TAKE(kDouble, points[1].z).Option(0x02).UpTo(kVersionAC1004),
                           TAGSIFT_MARKED_Z(points[1].z), kExtrusionOnBit0));

// The rows of one corner of a 3DFACE: x, y and the z, as for 3DLINE.
#define TAGSIFT_FACE_CORNER(n)                                                   \
  TAGSIFT_TAKE(kPoint2, points[n]),                                              \
      TAGSIFT_TAKE(kDouble, points[n].z).Option(1u << (n)).UpTo(kVersionAC1004), \
      TAGSIFT_MARKED_Z(points[n].z)

// 3DFACE (22, from AC1003): from AC1006 on bit 0 selects the invisible edges.
inline constexpr auto k3dFaceLayout = JoinRows(
    CommonRows(true), Rows(TAGSIFT_FACE_CORNER(0), TAGSIFT_FACE_CORNER(1), TAGSIFT_FACE_CORNER(2),
                           TAGSIFT_FACE_CORNER(3),
                           TAGSIFT_TAKE(kInt16, invisibleEdges).Option(0x01).From(kVersionAC1006)));

// The rows of DIMENSION's points 4 to 6: x, y, and from AC1006 on z.
#define TAGSIFT_DIMENSION_POINT(n, bit)                                 \
  TAGSIFT_TAKE(kPoint2, dimPoints[n]).Option(bit).UpTo(kVersionAC1004), \
      TAGSIFT_TAKE(kPoint3, dimPoints[n]).Option(bit).From(kVersionAC1006)

// DIMENSION (23, from AC1003): bits 11 and 12 are not used.
inline constexpr auto kDimensionLayout = JoinRows(
    CommonRows(false),
    Rows(TAGSIFT_TAKE(kInt16, dimBlockIndex), TAGSIFT_TAKE(kPoint2, dimPoints[1]),
         TAGSIFT_TAKE(kDouble, dimPoints[1].z).From(kVersionAC1006),
         TAGSIFT_TAKE(kPoint2, dimPoints[2]),
         TAGSIFT_TAKE(kPoint2, dimPoints[3]).Option(0x0001).Marks(TAGSIFT_AT(dimPoint3Given)),
         TAGSIFT_TAKE(kByte, dimType).Option(0x0002), TAGSIFT_TAKE(kString, dimText).Option(0x0004),
         TAGSIFT_DIMENSION_POINT(4, 0x0008), TAGSIFT_DIMENSION_POINT(5, 0x0010),
         TAGSIFT_DIMENSION_POINT(6, 0x0020), TAGSIFT_TAKE(kPoint2, dimPoints[7]).Option(0x0040),
         TAGSIFT_TAKE(kDouble, dimReals[1]).Option(0x0080),
         TAGSIFT_TAKE(kDouble, dimReals[2]).Option(0x0100),
         TAGSIFT_TAKE(kDouble, dimReals[3]).Option(0x0200).Only(kVersionAC1009),
         TAGSIFT_TAKE(kDouble, dimReals[4]).Option(0x0400).Only(kVersionAC1009),
         TAGSIFT_TAKE(kDouble, dimReals[5]).Option(0x2000).From(kVersionAC1006),
         TAGSIFT_TAKE(kPoint3, extrusion).Option(0x4000).From(kVersionAC1006),
         TAGSIFT_TAKE(kInt16, dimStyleWord).Option(0x8000).Only(kVersionAC1009)));

// VIEWPORT (24, AC1009 only)
inline constexpr auto kViewportLayout =
    JoinRows(CommonRows(false),
             Rows(TAGSIFT_TAKE(kPoint3, viewportCenter), TAGSIFT_TAKE(kDouble, viewportWidth),
                  TAGSIFT_TAKE(kDouble, viewportHeight), TAGSIFT_TAKE(kInt16, viewportId)));

#undef TAGSIFT_MARKED_Z
#undef TAGSIFT_FACE_CORNER
#undef TAGSIFT_DIMENSION_POINT
