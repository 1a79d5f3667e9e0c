#pragma once
// The decoders of the entity types: each takes its type's fields from the data part behind the
// common fields and stores them in entityRecord.
#include <cstdint>

struct DrawingReader;

/// Takes three doubles into entityRecord.extrusion.
void ReadExtrusion(DrawingReader* reader);

/// Takes the optional text fields selected by the bits m, m*2, ... m*256 of optionFlags, after
/// setting their defaults.
void ReadTextOptions(DrawingReader* reader, uint16_t m);

/// LINE (type 1): two points, their z coordinates and the extrusion as the version says.
void DecodeLine(DrawingReader* reader);
/// POINT (type 2): the point, its z, the extrusion and the angle.
void DecodePoint(DrawingReader* reader);
/// CIRCLE (type 3): the centre, the radius and the extrusion.
void DecodeCircle(DrawingReader* reader);
/// SHAPE (type 4): the insertion point, size, number, angle, file and width factor.
void DecodeShape(DrawingReader* reader);
/// TEXT (type 7): the insertion point, height, text and the text options.
void DecodeText(DrawingReader* reader);
/// ARC (type 8): the centre, radius, start and end angle and the extrusion.
void DecodeArc(DrawingReader* reader);
/// Types 9 and 11 (four-corner figures): four x, y points and the extrusion.
void DecodeFourCorner(DrawingReader* reader);
/// BLOCK (type 12): the base point and, in AC1009 drawings, its two strings.
void DecodeBlock(DrawingReader* reader);
/// ENDBLK (type 13): takes nothing.
void DecodeEndblk(DrawingReader* reader);
/// INSERT (type 14): block index, insertion point, scales, rotation, array, extrusion.
void DecodeInsert(DrawingReader* reader);
/// ATTDEF (type 15): point, height, default, prompt, tag, flags, text options.
void DecodeAttdef(DrawingReader* reader);
/// ATTRIB (type 16): point, height, value, tag, flags, field length, text options.
void DecodeAttrib(DrawingReader* reader);
/// SEQEND (type 17): the 4-byte field when a sequence is open; closes it.
void DecodeSeqend(DrawingReader* reader);
/// POLYLINE (type 19): flags, widths, extrusion and mesh values; opens a sequence.
void DecodePolyline(DrawingReader* reader);
/// VERTEX (type 20): position, widths, bulge, flags, tangent, extrusion or face.
void DecodeVertex(DrawingReader* reader);
/// 3DLINE (type 21): two points with optional z and the extrusion.
void Decode3dLine(DrawingReader* reader);
/// 3DFACE (type 22): four points with optional z and the invisible edges.
void Decode3dFace(DrawingReader* reader);
/// DIMENSION (type 23): block index, points, type, text, reals, extrusion, style.
void DecodeDimension(DrawingReader* reader);
/// VIEWPORT (type 24): centre, width, height and id.
void DecodeViewport(DrawingReader* reader);

/// Decodes the type's own fields of the current entity through the dispatch table. True when
/// the type has an entry (also when its version condition keeps the decoder from running).
bool DecodeEntityType(DrawingReader* reader);
