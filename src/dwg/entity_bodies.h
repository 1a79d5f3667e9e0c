#pragma once
// The decoders of the entity types: each takes its type's fields from the data part behind the
// common fields and stores them in entityRecord.
#include <cstdint>

/// Set while a sequence of attributes or vertices is open: the SEQEND that closes it carries a
/// 4-byte field. Set by an INSERT with attributes and by every POLYLINE; cleared by SEQEND and
/// by OpenDrawing.
extern bool sequenceOpen;

/// Takes three doubles into entityRecord.extrusion.
void ReadExtrusion();

/// Takes the optional text fields selected by the bits m, m*2, ... m*256 of optionFlags, after
/// setting their defaults.
void ReadTextOptions(uint16_t m);

/// LINE (type 1): two points, their z coordinates and the extrusion as the version says.
void DecodeLine();
/// POINT (type 2): the point, its z, the extrusion and the angle.
void DecodePoint();
/// CIRCLE (type 3): the centre, the radius and the extrusion.
void DecodeCircle();
/// SHAPE (type 4): the insertion point, size, number, angle, file and width factor.
void DecodeShape();
/// TEXT (type 7): the insertion point, height, text and the text options.
void DecodeText();
/// ARC (type 8): the centre, radius, start and end angle and the extrusion.
void DecodeArc();
/// Types 9 and 11 (four-corner figures): four x, y points and the extrusion.
void DecodeFourCorner();
/// BLOCK (type 12): the base point and, in AC1009 drawings, its two strings.
void DecodeBlock();
/// ENDBLK (type 13): takes nothing.
void DecodeEndblk();
/// INSERT (type 14): block index, insertion point, scales, rotation, array, extrusion.
void DecodeInsert();
/// ATTDEF (type 15): point, height, default, prompt, tag, flags, text options.
void DecodeAttdef();
/// ATTRIB (type 16): point, height, value, tag, flags, field length, text options.
void DecodeAttrib();
/// SEQEND (type 17): the 4-byte field when a sequence is open; closes it.
void DecodeSeqend();
/// POLYLINE (type 19): flags, widths, extrusion and mesh values; opens a sequence.
void DecodePolyline();
/// VERTEX (type 20): position, widths, bulge, flags, tangent, extrusion or face.
void DecodeVertex();
/// 3DLINE (type 21): two points with optional z and the extrusion.
void Decode3dLine();
/// 3DFACE (type 22): four points with optional z and the invisible edges.
void Decode3dFace();
/// DIMENSION (type 23): block index, points, type, text, reals, extrusion, style.
void DecodeDimension();
/// VIEWPORT (type 24): centre, width, height and id.
void DecodeViewport();

/// Decodes the type's own fields of the current entity through the dispatch table. True when
/// the type has an entry (also when its version condition keeps the decoder from running).
bool DecodeEntityType();
