// The decoders of every entity type: each case builds one record field by field, as the
// version and the presence bits lay it out, and checks that the decoder takes exactly those
// bytes and puts each value into its field.
#include "dwg/entity_bodies.h"

#include <functional>
#include <string>

#include "dwg/reader_fixture.h"
#include "dwg/record_cursor.h"

namespace {

// Appends the values in the order given. The cases use small whole numbers, which a double holds
// exactly, so EXPECT_EQ can compare them without a tolerance; neighbouring fields get different
// numbers, so that a swap shows.
void Doubles(WriterEntity* e, std::initializer_list<double> values) {
  for (double value : values) PutDouble(e, value);
}

void ExpectPoint(const Point3& point, double x, double y, double z) {
  EXPECT_EQ(x, point.x);
  EXPECT_EQ(y, point.y);
  EXPECT_EQ(z, point.z);
}

// One row of the table: the test builds an entity of this version and type, sets the option bits,
// lets body write the bytes behind the common fields and, after decoding, hands the record to
// check. Version 1 is AC1003, 2 is AC1004, 3 is AC1006 and 4 is AC1009.
struct BodyCase {
  const char* name;
  int16_t version;
  uint8_t type;
  uint16_t optionFlags;
  bool entityFlagBit2;  // the no-z marker, or an elevation (stored as 100.0)
  std::function<void(WriterEntity*)> body;
  std::function<void(const EntityRecord&)> check;
};

// Where a z of 100 is expected, it is the elevation that the test stores when entityFlagBit2 is
// set, and not a value from the body.
const BodyCase kCases[] = {
    {"LINE AC1009 with z and extrusion", 4, kEntityLine, 0x01, false,
     [](WriterEntity* e) {
       Doubles(e, {1, 2, 3, 4, 5, 6, 7, 8, 9});
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[0], 1, 2, 3);
       ExpectPoint(r.points[1], 4, 5, 6);
       ExpectPoint(r.extrusion, 7, 8, 9);
     }},
    {"LINE AC1009 without z", 4, kEntityLine, 0x01, true,
     [](WriterEntity* e) {
       // The values 3 and 6 of the case above are left out: the marker bit takes both z values
       // away, and the points get 0.
       Doubles(e, {1, 2, 4, 5, 7, 8, 9});
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[0], 1, 2, 0);
       ExpectPoint(r.points[1], 4, 5, 0);
       ExpectPoint(r.extrusion, 7, 8, 9);
     }},
    {"LINE AC1004 takes two pairs whatever the bits", 2, kEntityLine, 0x01, true,
     [](WriterEntity* e) {
       // In version 2 flag bit 2 announces a stored elevation, so both ends get z 100, and option
       // bit 0 brings no extrusion.
       Doubles(e, {1, 2, 4, 5});
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[0], 1, 2, 100);
       ExpectPoint(r.points[1], 4, 5, 100);
       ExpectPoint(r.extrusion, 0, 0, 0);
     }},
    {"POINT AC1009 extrusion then angle", 4, kEntityPoint, 0x01, false,
     [](WriterEntity* e) {
       // Option bit 0 alone brings four doubles here, the extrusion and then the angle; the next
       // case clears it and all four are gone.
       Doubles(e, {1, 2, 3, 4, 5, 6, 7});
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[0], 1, 2, 3);
       ExpectPoint(r.extrusion, 4, 5, 6);
       EXPECT_EQ(7.0, r.rotation);
     }},
    {"POINT AC1009 without bit 0", 4, kEntityPoint, 0, false,
     [](WriterEntity* e) {
       Doubles(e, {1, 2, 3});
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[0], 1, 2, 3);
       EXPECT_EQ(0.0, r.rotation);
     }},
    {"CIRCLE AC1006 with extrusion", 3, kEntityCircle, 0x01, true,
     [](WriterEntity* e) {
       Doubles(e, {1, 2, 3, 4, 5, 6});
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[0], 1, 2, 100);
       EXPECT_EQ(3.0, r.radius);
       ExpectPoint(r.extrusion, 4, 5, 6);
     }},
    {"SHAPE with every option", 4, kEntityShape, 0x1F, false,
     [](WriterEntity* e) {
       // Bits 0 to 4 are set. The rotation, 5, stands between the two bytes; behind the second
       // come the width factor, a double that is read only to reach the next field, and the
       // extrusion.
       Doubles(e, {1, 2, 3});
       PutByte(e, 4);
       PutDouble(e, 5);
       PutByte(e, 6);
       Doubles(e, {7, 8, 9, 10, 11});
     },
     [](const EntityRecord& r) {
       EXPECT_EQ(3.0, r.shapeSize);
       EXPECT_EQ(4, r.shapeNumber);
       EXPECT_EQ(5.0, r.rotation);
       EXPECT_EQ(6, r.shapeFile);
       EXPECT_EQ(7.0, r.widthFactor);
       ExpectPoint(r.extrusion, 9, 10, 11);  // 8 is taken and not kept
     }},
    {"SHAPE without options", 2, kEntityShape, 0x10, false,
     [](WriterEntity* e) {
       // Version 2 takes no extrusion for bit 4, so the body ends with the file byte, which is
       // present though bits 0 to 3 are clear. The width factor falls back to 1, not 0.
       Doubles(e, {1, 2, 3});
       PutByte(e, 4);
       PutByte(e, 6);
     },
     [](const EntityRecord& r) {
       EXPECT_EQ(0.0, r.rotation);
       EXPECT_EQ(6, r.shapeFile);
       EXPECT_EQ(1.0, r.widthFactor);
     }},
    {"TEXT without options", 4, kEntityText, 0, false,
     [](WriterEntity* e) {
       Doubles(e, {1, 2, 3});
       PutString(e, "ABC");
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[0], 1, 2, 0);
       EXPECT_EQ(3.0, r.height);
       EXPECT_STREQ("ABC", r.text);
       EXPECT_EQ(1.0, r.widthFactor);
       EXPECT_EQ(0.0, r.rotation);
       EXPECT_EQ(0, r.horizontalAlignment);
     }},
    {"TEXT AC1009 with every option", 4, kEntityText, 0x1FF, false,
     [](WriterEntity* e) {
       // Nine set bits bring nine fields: three doubles, three bytes, the alignment point as two
       // doubles, the extrusion and a last byte. The vertical alignment is thus stored well behind
       // the horizontal one.
       Doubles(e, {1, 2, 3});
       PutString(e, "T");
       Doubles(e, {4, 5, 6});
       PutByte(e, 7);
       PutByte(e, 8);
       PutByte(e, 9);
       Doubles(e, {10, 11, 12, 13, 14});
       PutByte(e, 15);
     },
     [](const EntityRecord& r) {
       EXPECT_EQ(4.0, r.rotation);
       EXPECT_EQ(5.0, r.widthFactor);
       EXPECT_EQ(6.0, r.obliqueAngle);
       EXPECT_EQ(7, r.styleIndex);
       EXPECT_EQ(8, r.generationFlags);
       EXPECT_EQ(9, r.horizontalAlignment);
       EXPECT_EQ(10.0, r.alignPoint.x);
       EXPECT_EQ(11.0, r.alignPoint.y);
       ExpectPoint(r.extrusion, 12, 13, 14);
       EXPECT_EQ(15, r.verticalAlignment);
     }},
    {"TEXT AC1006: bit 7 the extrusion, bit 8 nothing", 3, kEntityText, 0x180, false,
     [](WriterEntity* e) {
       Doubles(e, {1, 2, 3});
       PutString(e, "T");
       Doubles(e, {4, 5, 6});
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.extrusion, 4, 5, 6);
       EXPECT_EQ(0, r.verticalAlignment);
     }},
    {"TEXT AC1004: bits 7 and 8 take nothing", 2, kEntityText, 0x180, false,
     [](WriterEntity* e) {
       Doubles(e, {1, 2, 3});
       PutString(e, "T");
     },
     [](const EntityRecord& r) { ExpectPoint(r.extrusion, 0, 0, 0); }},
    {"ARC with extrusion", 4, kEntityArc, 0x01, true,
     [](WriterEntity* e) {
       Doubles(e, {1, 2, 3, 4, 5, 6, 7, 8});
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[0], 1, 2, 100);
       EXPECT_EQ(3.0, r.radius);
       EXPECT_EQ(4.0, r.startAngle);
       EXPECT_EQ(5.0, r.endAngle);
       ExpectPoint(r.extrusion, 6, 7, 8);
     }},
    {"SOLID four corners and extrusion", 4, kEntitySolid, 0x01, true,
     [](WriterEntity* e) {
       // Only the first corner gets the elevation as its z; the other three read 0. Eight doubles
       // for the corners and three for the extrusion make the eleven.
       Doubles(e, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[0], 1, 2, 100);
       ExpectPoint(r.points[1], 3, 4, 0);
       ExpectPoint(r.points[2], 5, 6, 0);
       ExpectPoint(r.points[3], 7, 8, 0);
       ExpectPoint(r.extrusion, 9, 10, 11);
     }},
    {"TRACE AC1004 never an extrusion", 2, kEntityTrace, 0x01, false,
     [](WriterEntity* e) {
       Doubles(e, {1, 2, 3, 4, 5, 6, 7, 8});
     },
     [](const EntityRecord& r) { ExpectPoint(r.points[3], 7, 8, 0); }},
    {"BLOCK AC1006 never its strings", 3, kEntityBlock, 0x07, true,
     [](WriterEntity* e) {
       // Bit 0 stores a z for the base point, and this 3 wins over the elevation of 100. Bits 1
       // and 2, which bring the strings in AC1009, take nothing in this version.
       Doubles(e, {1, 2, 3});
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.basePoint, 1, 2, 3);
       EXPECT_STREQ("", r.blockText);
       EXPECT_STREQ("", r.blockName);
     }},
    {"BLOCK AC1009 strings", 4, kEntityBlock, 0x06, true,
     [](WriterEntity* e) {
       Doubles(e, {1, 2});
       PutString(e, "DESCRIPTION");
       PutString(e, "NAME");
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.basePoint, 1, 2, 100);
       EXPECT_STREQ("DESCRIPTION", r.blockText);
       EXPECT_STREQ("NAME", r.blockName);
     }},
    {"ENDBLK takes nothing", 4, kEntityEndblk, 0xFFFF, false, [](WriterEntity*) {},
     [](const EntityRecord&) {}},
    {"INSERT without options", 4, kEntityInsert, 0, true,
     [](WriterEntity* e) {
       PutInt16(e, -3);
       Doubles(e, {1, 2});
     },
     [](const EntityRecord& r) {
       EXPECT_EQ(-3, r.blockIndex);
       ExpectPoint(r.insertPoint, 1, 2, 100);
       ExpectPoint(r.points[0], 1, 2, 100);
       // Scales and counts default to 1, so a plain insertion is one unscaled copy; spacings and
       // rotation default to 0.
       ExpectPoint(r.scale, 1, 1, 1);
       EXPECT_EQ(0.0, r.rotation);
       EXPECT_EQ(1, r.columnCount);
       EXPECT_EQ(1, r.rowCount);
       EXPECT_EQ(0.0, r.columnSpacing);
       EXPECT_EQ(0.0, r.rowSpacing);
       ExpectPoint(r.extrusion, 0, 0, 0);
       EXPECT_FALSE(r.attribsFollow);
     }},
    {"INSERT with every option: the z scale follows the rotation", 4, kEntityInsert, 0x1FF, false,
     [](WriterEntity* e) {
       PutInt16(e, 7);
       // Read in order: insertion point 1, 2, scale x 3, scale y 4, rotation 5, scale z 6. A
       // decoder that took the three scales together would swap the last two.
       Doubles(e, {1, 2, 3, 4, 5, 6});
       PutInt16(e, 8);
       PutInt16(e, 9);
       Doubles(e, {10, 11, 12, 13, 14});
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.scale, 3, 4, 6);
       EXPECT_EQ(5.0, r.rotation);
       EXPECT_EQ(8, r.columnCount);
       EXPECT_EQ(9, r.rowCount);
       EXPECT_EQ(10.0, r.columnSpacing);
       EXPECT_EQ(11.0, r.rowSpacing);
       ExpectPoint(r.extrusion, 12, 13, 14);
     }},
    {"INSERT AC1004: bit 8 takes no extrusion", 2, kEntityInsert, 0x100, false,
     [](WriterEntity* e) {
       PutInt16(e, 7);
       Doubles(e, {1, 2});
     },
     [](const EntityRecord& r) { ExpectPoint(r.extrusion, 0, 0, 0); }},
    {"ATTDEF: text options from bit 1", 4, kEntityAttdef, 0x03, false,
     [](WriterEntity* e) {
       // Bit 0 is set too but takes no bytes; bit 1 brings the rotation, the first of the text
       // options. Hence one double, not two, behind the flags byte.
       Doubles(e, {1, 2, 3});
       PutString(e, "DEFAULT");
       PutString(e, "PROMPT");
       PutString(e, "TAG");
       PutByte(e, 9);
       PutDouble(e, 4);
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[0], 1, 2, 0);
       EXPECT_EQ(3.0, r.height);
       EXPECT_STREQ("DEFAULT", r.defaultText);
       EXPECT_STREQ("PROMPT", r.promptText);
       EXPECT_STREQ("TAG", r.attribTag);
       EXPECT_EQ(9, r.attribFlags);
       EXPECT_EQ(4.0, r.rotation);
     }},
    {"ATTRIB: field length on bit 0, rotation on bit 1", 4, kEntityAttrib, 0x203, true,
     [](WriterEntity* e) {
       // 0x203 sets bits 0, 1 and 9: the field length 12, the rotation 4 and the vertical
       // alignment 2. The options of a TEXT are shifted up by one bit, so its bit 8 is bit 9 here.
       Doubles(e, {1, 2, 3});
       PutString(e, "VALUE");
       PutString(e, "TAG");
       PutByte(e, 9);
       PutByte(e, 12);
       PutDouble(e, 4);
       PutByte(e, 2);
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[0], 1, 2, 100);
       EXPECT_STREQ("VALUE", r.attribValue);
       EXPECT_STREQ("TAG", r.attribTag);
       EXPECT_EQ(9, r.attribFlags);
       EXPECT_EQ(12, r.fieldLength);
       EXPECT_EQ(4.0, r.rotation);
       EXPECT_EQ(2, r.verticalAlignment);
     }},
    {"ATTRIB: 256-character value and tag kept exactly", 3, kEntityAttrib, 0, false,
     [](WriterEntity* e) {
       Doubles(e, {1, 2, 3});
       // One space, 254 letters and one space make 256 characters, so the check fails if a blank
       // is trimmed or the last character is cut.
       PutString(e, " " + std::string(254, 'V') + " ");
       PutString(e, std::string(256, 'T'));
       PutByte(e, 0);
     },
     [](const EntityRecord& r) {
       EXPECT_EQ(" " + std::string(254, 'V') + " ", r.attribValue);
       EXPECT_EQ(std::string(256, 'T'), r.attribTag);
       EXPECT_EQ(0, r.fieldLength);
     }},
    {"POLYLINE AC1004: flags and widths only", 2, kEntityPolyline, 0x1FF, false,
     [](WriterEntity* e) {
       PutByte(e, 0x81);
       Doubles(e, {1, 2});
     },
     [](const EntityRecord& r) {
       EXPECT_EQ(0x81, r.polylineFlags);
       EXPECT_EQ(1.0, r.startWidth);
       EXPECT_EQ(2.0, r.endWidth);
       EXPECT_EQ(0, r.meshCountM);
     }},
    {"POLYLINE AC1009 with every option", 4, kEntityPolyline, 0x1FF, false,
     [](WriterEntity* e) {
       PutByte(e, 16);
       Doubles(e, {1, 2, 3, 4, 5});
       for (int16_t value : {6, 7, 8, 9, 10}) PutInt16(e, value);
     },
     [](const EntityRecord& r) {
       EXPECT_EQ(16, r.polylineFlags);
       ExpectPoint(r.extrusion, 3, 4, 5);
       EXPECT_EQ(6, r.meshCountM);
       EXPECT_EQ(7, r.meshCountN);
       EXPECT_EQ(8, r.densityM);
       EXPECT_EQ(9, r.densityN);
       EXPECT_EQ(10, r.curveType);
     }},
    {"VERTEX AC1009 face: bits 14, 5 and 7", 4, kEntityVertex, 0x40A4, false,
     [](WriterEntity* e) {
       // 0x40A4 is bits 14, 7, 5 and 2. Bit 14 makes the vertex a face, which stores no x and y;
       // bit 2 gives the bulge, and bits 5 and 7 the first and third face index. Bit 5 brings no
       // extrusion here, as it does in a vertex that is no face.
       PutDouble(e, 3);  // bulge
       PutInt16(e, 11);
       PutInt16(e, -12);
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[0], 0, 0, 0);
       EXPECT_EQ(3.0, r.bulge);
       EXPECT_EQ(11, r.faceVertices[0]);
       EXPECT_EQ(0, r.faceVertices[1]);
       EXPECT_EQ(-12, r.faceVertices[2]);
       // Two indexes are given, so the count is 2 although the last one stands in slot 2: a loop
       // over the array cannot stop at the count.
       EXPECT_EQ(2, r.faceVertexCount);
       ExpectPoint(r.extrusion, 0, 0, 0);
     }},
    {"VERTEX AC1009 with every field", 4, kEntityVertex, 0x3F, true,
     [](WriterEntity* e) {
       Doubles(e, {1, 2, 3, 4, 5});
       PutByte(e, 6);
       Doubles(e, {7, 8, 9, 10});
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[0], 1, 2, 100);
       EXPECT_EQ(3.0, r.startWidth);
       EXPECT_TRUE(r.hasStartWidth);
       EXPECT_EQ(4.0, r.endWidth);
       EXPECT_TRUE(r.hasEndWidth);
       EXPECT_EQ(5.0, r.bulge);
       EXPECT_EQ(6, r.vertexFlags);
       EXPECT_EQ(7.0, r.tangentDirection);
       ExpectPoint(r.extrusion, 8, 9, 10);
       EXPECT_EQ(0, r.faceVertexCount);
     }},
    {"VERTEX AC1006: bit 14 makes no face", 3, kEntityVertex, 0x4020, false,
     [](WriterEntity* e) {
       Doubles(e, {1, 2, 3, 4, 5});
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[0], 1, 2, 0);
       EXPECT_FALSE(r.hasStartWidth);
       ExpectPoint(r.extrusion, 3, 4, 5);
     }},
    {"3DLINE AC1004: each z on its own bit", 2, kEntity3dLine, 0x02, true,
     [](WriterEntity* e) {
       // Bit 1 stores a z for the second point only. The first gets neither a z of its own nor the
       // elevation of 100 and reads 0.
       Doubles(e, {1, 2, 3, 4, 5});
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[0], 1, 2, 0);  // not the elevation
       ExpectPoint(r.points[1], 3, 4, 5);
     }},
    {"3DLINE AC1009 with z and extrusion", 4, kEntity3dLine, 0x01, false,
     [](WriterEntity* e) {
       Doubles(e, {1, 2, 3, 4, 5, 6, 7, 8, 9});
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[1], 4, 5, 6);
       ExpectPoint(r.extrusion, 7, 8, 9);
     }},
    {"3DLINE AC1006 without z", 3, kEntity3dLine, 0, true,
     [](WriterEntity* e) {
       Doubles(e, {1, 2, 3, 4});
     },
     [](const EntityRecord& r) { ExpectPoint(r.points[1], 3, 4, 0); }},
    {"3DFACE AC1004 without options: eight doubles", 2, kEntity3dFace, 0, false,
     [](WriterEntity* e) {
       Doubles(e, {1, 2, 3, 4, 5, 6, 7, 8});
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[0], 1, 2, 0);
       ExpectPoint(r.points[3], 7, 8, 0);
     }},
    {"3DFACE AC1003: z of the first and third corner", 1, kEntity3dFace, 0x05, false,
     [](WriterEntity* e) {
       // 0x05 is bits 0 and 2, so the first and third corners carry a z: 3 + 2 + 3 + 2 makes ten
       // doubles.
       Doubles(e, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[0], 1, 2, 3);
       ExpectPoint(r.points[1], 4, 5, 0);
       ExpectPoint(r.points[2], 6, 7, 8);
       ExpectPoint(r.points[3], 9, 10, 0);
     }},
    {"3DFACE AC1009: z and invisible edges", 4, kEntity3dFace, 0x01, false,
     [](WriterEntity* e) {
       // In this version the z values hang on the marker bit and not on option bits: without the
       // marker all four corners have one, twelve doubles in all, and option bit 0 brings the edge
       // word.
       Doubles(e, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
       PutInt16(e, 0x0F);
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.points[3], 10, 11, 12);
       EXPECT_EQ(0x0F, r.invisibleEdges);
     }},
    {"DIMENSION AC1006: bit 9 takes nothing, bits 13 and 14 do", 3, kEntityDimension, 0x6200, true,
     [](WriterEntity* e) {
       PutInt16(e, 4);
       // 0x6200 is bits 14, 13 and 9. The first point has a z, the second only x and y and gets 0,
       // not the elevation; then come the real of bit 13, which is 7, and the extrusion.
       Doubles(e, {1, 2, 3, 5, 6, 7, 8, 9, 10});
     },
     [](const EntityRecord& r) {
       EXPECT_EQ(4, r.dimBlockIndex);
       ExpectPoint(r.dimPoints[1], 1, 2, 3);
       ExpectPoint(r.dimPoints[2], 5, 6, 0);
       EXPECT_FALSE(r.dimPoint3Given);
       EXPECT_EQ(7.0, r.dimReals[5]);
       ExpectPoint(r.extrusion, 8, 9, 10);
       // A style word that is not stored reads -1, which sets it apart from a stored 0.
       EXPECT_EQ(-1, r.dimStyleWord);
     }},
    {"DIMENSION AC1009 with every field", 4, kEntityDimension, 0xE7FF, true,
     [](WriterEntity* e) {
       PutInt16(e, 4);
       // Three doubles for point 1, two each for points 2 and 3. Point 3 is optional, and
       // dimPoint3Given tells a stored one from the default.
       Doubles(e, {1, 2, 3, 4, 5, 6, 7});
       PutByte(e, 6);
       PutString(e, "<>");
       // Points 4, 5 and 6 take three doubles each and point 7 two, eleven in all; the missing z
       // of point 7 is the elevation, while points 2 and 3 get 0.
       Doubles(e, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21});
       Doubles(e, {31, 32, 33, 34, 35, 36, 37, 38});
       PutInt16(e, 9);
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.dimPoints[1], 1, 2, 3);
       ExpectPoint(r.dimPoints[2], 4, 5, 0);
       ExpectPoint(r.dimPoints[3], 6, 7, 0);
       EXPECT_TRUE(r.dimPoint3Given);
       EXPECT_EQ(6, r.dimType);
       EXPECT_STREQ("<>", r.dimText);
       ExpectPoint(r.dimPoints[4], 11, 12, 13);
       ExpectPoint(r.dimPoints[5], 14, 15, 16);
       ExpectPoint(r.dimPoints[6], 17, 18, 19);
       ExpectPoint(r.dimPoints[7], 20, 21, 100);  // its z is the entity's elevation
       for (int i = 1; i <= 5; ++i) EXPECT_EQ(30.0 + i, r.dimReals[i]);
       ExpectPoint(r.extrusion, 36, 37, 38);
       EXPECT_EQ(9, r.dimStyleWord);
     }},
    {"DIMENSION AC1003: points without z, no later fields", 1, kEntityDimension, 0xE678, false,
     [](WriterEntity* e) {
       PutInt16(e, 4);
       // Bits 3 to 6 bring points 4 to 7. In version 1 six points of two doubles make twelve, and
       // bits 9, 10, 13, 14 and 15 take nothing.
       Doubles(e, {1, 2, 4, 5, 11, 12, 14, 15, 17, 18, 20, 21});
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.dimPoints[1], 1, 2, 0);
       ExpectPoint(r.dimPoints[4], 11, 12, 0);
       ExpectPoint(r.dimPoints[7], 20, 21, 0);
       EXPECT_EQ(0.0, r.dimReals[5]);
       ExpectPoint(r.extrusion, 0, 0, 0);
     }},
    {"VIEWPORT AC1009", 4, kEntityViewport, 0xFFFF, false,
     [](WriterEntity* e) {
       Doubles(e, {1, 2, 3, 4, 5});
       PutInt16(e, 6);
     },
     [](const EntityRecord& r) {
       ExpectPoint(r.viewportCenter, 1, 2, 3);
       EXPECT_EQ(4.0, r.viewportWidth);
       EXPECT_EQ(5.0, r.viewportHeight);
       EXPECT_EQ(6, r.viewportId);
     }},
    {"SEQEND without an open sequence takes nothing", 4, kEntitySeqend, 0, true,
     [](WriterEntity*) {}, [](const EntityRecord& r) { EXPECT_EQ(100.0, r.points[0].z); }},
};

using EntityBodiesTest = DrawingReaderTest;

// Checks the byte count from both sides: the cursor at the end of the record means that nothing
// was left over, and the damaged flag would show that more was wanted than stored. EXPECT lets the
// next row run when one fails, and the trace names the row.
TEST_F(EntityBodiesTest, EachDecoderTakesExactlyItsFields) {
  for (const BodyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Drawing drawing = SmallDrawing(c.version);
    WriterEntity& entity = AddEntity(&drawing, c.type);
    entity.optionFlags = c.optionFlags;
    // Flag bit 2 has two meanings. In these four types from version 3 on it says that z is not
    // stored, and has no bytes of its own; elsewhere it announces an elevation double. A LINE of
    // version 4 thus gets noZ, and one of version 2 an elevation of 100.
    const bool zMarker = c.version >= 3 && (c.type == kEntityLine || c.type == kEntityPoint ||
                                            c.type == kEntity3dLine || c.type == kEntity3dFace);
    if (c.entityFlagBit2) {
      if (zMarker)
        entity.noZ = true;
      else
        entity.elevation = 100.0;
    }
    c.body(&entity);
    ReadFirstEntity(drawing);
    EXPECT_EQ(c.type, reader->entityRecord.entityType);
    EXPECT_EQ(reader->recordCursor.length, reader->recordCursor.position) << "bytes left over";
    EXPECT_FALSE(reader->entityRecord.damaged) << "more bytes taken than stored";
    c.check(reader->entityRecord);
  }
}

// INSERT with attributes and every POLYLINE open a sequence; the SEQEND that closes it takes a
// 4-byte field, one without an open sequence takes nothing.
TEST_F(EntityBodiesTest, SequenceEndsTakeTheirFieldOnlyWhenASequenceIsOpen) {
  for (int16_t version : {2, 4}) {
    SCOPED_TRACE(version);
    Drawing drawing = SmallDrawing(version);
    AddInsert(&drawing, 0, 1, 1, true);
    AddAttrib(&drawing, "TAG", "VALUE");
    // The second argument says whether the 4-byte field is written. It is true for this SEQEND,
    // which closes the insertion, and for the last, which closes the polyline; the two between
    // find no sequence open.
    AddSeqend(&drawing, true);
    AddSeqend(&drawing, false);
    AddInsert(&drawing, 0, 1, 1, false);
    AddSeqend(&drawing, false);
    AddPolyline(&drawing);
    AddVertex(&drawing, 1, 2);
    AddInsert(&drawing, 0, 1, 1, false);  // leaves the polyline's sequence open
    AddSeqend(&drawing, true);
    AddLine(&drawing, {0, 0, 0}, {1, 1, 1});
    Open(drawing);
    std::vector<WalkedEntity> walked = WalkEntities();
    ASSERT_EQ(drawing.entities.size(), walked.size());
    for (const WalkedEntity& entity : walked) EXPECT_FALSE(entity.damaged);
    EXPECT_EQ(reader->recordCursor.length, reader->recordCursor.position);
    EXPECT_EQ(WalkEnd::kEndOfSection, reader->entityWalk.end);
  }
}

// The first drawing has no SEQEND, so its sequence is still open when the second is opened on the
// same reader. A flag left over would make a stray SEQEND of the new drawing take four bytes it
// does not have.
TEST_F(EntityBodiesTest, AttributesFollowSetsTheOpenSequenceAndOpenDrawingClearsIt) {
  Drawing drawing = SmallDrawing(4);
  AddInsert(&drawing, 1, 2, 3, true);
  ReadFirstEntity(drawing);
  EXPECT_TRUE(reader->entityRecord.attribsFollow);
  EXPECT_TRUE(reader->sequenceOpen);
  Open(SmallDrawing(4));
  EXPECT_FALSE(reader->sequenceOpen);
}

}  // namespace
