#pragma once
// The entity stream: the walk over the entities section one record at a time, following jump
// records into the extras area and back, the extended entity data, and the current entity.
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

struct DrawingReader;

/// Entity types (bits 0 to 6 of the type byte).
enum EntityType : uint8_t {
  kEntityLine = 1,
  kEntityPoint = 2,
  kEntityCircle = 3,
  kEntityShape = 4,
  kEntityText = 7,
  kEntityArc = 8,
  kEntityTrace = 9,
  kEntitySolid = 11,
  kEntityBlock = 12,
  kEntityEndblk = 13,
  kEntityInsert = 14,
  kEntityAttdef = 15,
  kEntityAttrib = 16,
  kEntitySeqend = 17,
  kEntityJump = 18,
  kEntityPolyline = 19,
  kEntityVertex = 20,
  kEntity3dLine = 21,
  kEntity3dFace = 22,
  kEntityDimension = 23,
  kEntityViewport = 24,
};

struct Point2 {
  double x = 0.0;
  double y = 0.0;
};

struct Point3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

/// The current entity: header and common fields, then the fields of every type. Fields of one
/// type keep their values while entities of other types are read.
struct EntityRecord {
  // Record header.
  uint8_t entityType = 0;  // 1 to 24, the erased bit removed
  bool erased = false;
  uint8_t entityFlags = 0;
  int16_t layerIndex = 0;
  uint16_t optionFlags = 0;
  uint8_t extraFlags = 0;  // 0 when the byte is absent
  bool hasExtendedData = false;
  uint16_t remainingLength = 0;  // bytes of the record not yet read
  int32_t jumpAddress = 0;       // address of the last jump record followed
  // Where the record lies: its first byte, its stored length and whether it is in the extras
  // area (read through extrasStream).
  int64_t recordPosition = 0;
  uint16_t recordLength = 0;
  bool inExtras = false;
  // Set when the record's fields or extended data asked for more bytes than the record holds,
  // or its data part is longer than the record buffer: missing bytes were read as zero, bytes
  // beyond the buffer were skipped. The walk goes on behind the record.
  bool damaged = false;

  // Common fields.
  int16_t color = 0;  // 0 when not stored; a stored 0 becomes -1
  int16_t linetypeIndex = 256;
  double elevation = 0.0;
  double thickness = 0.0;
  uint8_t handle[8] = {};  // right-aligned, leading bytes zero
  uint16_t handleLength = 0;
  int16_t extraWord = 0;
  Point3 extrusion;
  Point3 points[4];

  // Lines, arcs, text and blocks.
  double radius = 0.0;
  double startAngle = 0.0;
  double endAngle = 0.0;
  double rotation = 0.0;
  double shapeSize = 0.0;
  uint8_t shapeNumber = 0;
  uint8_t shapeFile = 0;
  double widthFactor = 1.0;
  double height = 0.0;
  char text[1024] = {};
  double obliqueAngle = 0.0;
  uint8_t styleIndex = 0;
  uint8_t generationFlags = 0;
  uint8_t horizontalAlignment = 0;
  Point2 alignPoint;
  uint8_t verticalAlignment = 0;
  Point3 basePoint;
  char blockText[80] = {};
  char blockName[33] = {};

  // Insertions, attributes, polylines and others.
  int16_t blockIndex = 0;
  Point3 insertPoint;  // the INSERT decoder stores it in points[0] as well
  Point3 scale;
  int16_t columnCount = 1;
  int16_t rowCount = 1;
  double columnSpacing = 0.0;
  double rowSpacing = 0.0;
  bool attribsFollow = false;
  char defaultText[257] = {};
  char promptText[257] = {};
  char attribTag[257] = {};
  char attribValue[257] = {};
  uint8_t attribFlags = 0;
  uint8_t fieldLength = 0;
  int16_t polylineFlags = 0;
  double startWidth = 0.0;
  double endWidth = 0.0;
  int16_t meshCountM = 0;
  int16_t meshCountN = 0;
  int16_t densityM = 0;
  int16_t densityN = 0;
  int16_t curveType = 0;
  double bulge = 0.0;
  double tangentDirection = 0.0;
  int16_t vertexFlags = 0;
  bool hasStartWidth = false;
  bool hasEndWidth = false;
  int16_t faceVertices[4] = {};
  int16_t faceVertexCount = 0;
  int16_t invisibleEdges = 0;
  int16_t dimBlockIndex = 0;
  Point3 dimPoints[8];  // numbered 1 to 7; [0] is not used
  bool dimPoint3Given = false;
  uint8_t dimType = 0;
  char dimText[257] = {};
  double dimReals[6] = {};  // numbered 1 to 5; [0] is not used
  int16_t dimStyleWord = -1;
  Point3 viewportCenter;
  double viewportWidth = 0.0;
  double viewportHeight = 0.0;
  int16_t viewportId = 0;
};

/// The extended data item last read. Each value field keeps its value until an item of its own
/// code overwrites it.
struct ExtendedDataItem {
  int16_t groupCode = 0;  // 1000 + the code byte as a signed 8-bit number
  char eedString[256] = {};
  int16_t eedApplication = 0;
  char eedControl = 0;  // '{' or '}'
  int16_t eedLayer = 0;
  uint8_t eedBinaryLength = 0;  // bytes kept in eedBinary, at most 127
  uint8_t eedBinary[128] = {};
  uint8_t eedHandle[8] = {};
  Point3 eedPoint;
  Point3 eedWorldPosition;
  Point3 eedWorldDisplacement;
  Point3 eedWorldDirection;
  double eedReal = 0.0;
  double eedDistance = 0.0;
  double eedScale = 0.0;
  int16_t eedInt16 = 0;
  int32_t eedInt32 = 0;
};

/// Why the entity walk ended.
enum class WalkEnd {
  kWalking,        // not ended yet
  kEndOfSection,   // the position reached entitiesEnd, below extrasStart
  kEndMarker,      // a type byte 0xFF
  kEndOfFile,      // the end of the file where a type byte was due
  kEndingType,     // a type byte of type 0, 5, 6, 10 or above 24
  kDamagedRecord,  // a record header cut off by the end of the file, a record length smaller
                   // than its header, or a jump to a negative position
  kByteBudget,     // a jump cycle: a jump back into records the walk has met, or more bytes
                   // met than the file holds (or no memory left to note what was met)
};

/// Records that the walk met one after another in one stream: [from, to).
struct WalkedStretch {
  int64_t from = 0;
  int64_t to = 0;
  bool inExtras = false;
};

/// The stretches of one stream that a walk has left behind, as first position -> end. They are
/// disjoint and none touches another (touching ones are joined). Every stretch holds at least one
/// record the byte budget counted, so the file's size bounds how many there are.
using WalkedStretches = std::map<int64_t, int64_t>;

/// The most stretches a stream keeps as such: past them, the bytes the walk has met in that
/// stream are kept as one bit per byte of the file instead (an eighth of its size), so that a
/// drawing of millions of jumps needs no more memory than a fraction of itself.
inline constexpr size_t kMostWalkedStretches = 4096;

/// The state of the walk over one drawing's entities.
// clang-tidy 14 takes the index of the implicit copy of the array member for a declared name.
struct EntityWalk {  // NOLINT(bugprone-reserved-identifier)
  WalkEnd end = WalkEnd::kWalking;
  uint8_t endTypeByte = 0;   // the type byte that ended the walk (kEndingType, kEndMarker)
  int64_t endPosition = 0;   // where the record that ended the walk begins
  bool endInExtras = false;  // whether that position is in the extras stream
  int64_t bytesWalked = 0;   // bytes of the records met that the file holds, jumps included
  int32_t entityCount = 0;   // entities delivered by NextEntity
  int32_t damagedCount = 0;  // delivered entities that were damaged
  int32_t jumpCount = 0;     // jump records followed
  // The stretch of records walked one after another since the last jump (empty before the
  // first record), and every stretch met before it, per stream: [0] main, [1] extras.
  WalkedStretch current;
  WalkedStretches leftBehind[2];
  std::vector<uint64_t> metBytes[2];  // bit n of word n / 64: byte n was met; empty: not used
  int64_t nextStretchStart = 0;       // where the next stretch left behind above the current begins
  int32_t eedRemaining = 0;           // bytes of the current entity's extended data not yet read
  bool eedBegun = false;              // BeginExtendedData has run for the current entity
  bool eedOverrun = false;            // its extended data ran beyond the record
};

/// Reads the header of the next entity that is not a jump record into entityRecord, following
/// jump records. 1 when one was read; 0 when the walk has ended (entityWalk.end says why).
int NextEntity(DrawingReader* reader);

/// Walks on to the next insertion, not erased, whose attributes follow, and reads its header
/// into entityRecord as NextEntity does; every entity before it is passed over by its length,
/// as SkipEntityBody passes it (most of them in place in the stream's buffer, leaving
/// entityRecord as it was). 1 when one was read; 0 when the walk has ended.
int NextInsertWithAttributes(DrawingReader* reader);

/// The records PassSequenceInPlace passed: their bytes one after another, as the file holds
/// them, in the stream's buffer (valid until the stream is read again), where the first begins
/// in the file, and how many there are.
struct PassedRecords {
  const unsigned char* bytes = nullptr;
  size_t length = 0;
  int64_t position = 0;
  int32_t count = 0;
};

/// For the records behind an insertion with attributes: passes in place the records ahead that
/// NextEntity would deliver and SkipEntityBody pass over, each held whole by the stream's buffer,
/// with the walk's bookkeeping of each, up to and including a SEQEND; `passed` says which. True
/// when it passed the SEQEND; false when it stopped, with nothing of it read, at a record that
/// has to go the whole way (as NextInsertWithAttributes's walk in place stops, or one the buffer
/// does not hold whole): NextEntity reads that one.
bool PassSequenceInPlace(DrawingReader* reader, PassedRecords* passed);

struct AttribTextFields;

/// Which attributes a reader takes, by their tags: those whose length (255 for any longer) is
/// in `lengths` and, unless the tag is empty, whose first character, a to z read as A to Z, is
/// in `firsts` (each four words, bit n of word n / 64 for n).
struct TagFilter {
  const uint64_t* lengths = nullptr;
  const uint64_t* firsts = nullptr;
};

/// Whether `tag` passes `filter`.
inline bool TagPasses(const TagFilter& filter, std::string_view tag) {
  const size_t length = tag.size() < 255 ? tag.size() : 255;
  if ((filter.lengths[length >> 6] >> (length & 63) & 1) == 0) return false;
  if (tag.empty()) return true;
  uint8_t first = static_cast<uint8_t>(tag[0]);
  if (first >= 'a' && first <= 'z') first = static_cast<uint8_t>(first - 'a' + 'A');
  return (filter.firsts[first >> 6] >> (first & 63) & 1) != 0;
}

/// Where VisitSequenceInPlace hands the attributes it reads whose tags pass `filter`: to `take`,
/// with `context`.
struct AttributeSink {
  void (*take)(void* context, const AttribTextFields& fields) = nullptr;
  void* context = nullptr;
  TagFilter filter;
};

/// PassSequenceInPlace for a reader of the sequence's attributes: each record ahead that is an
/// attribute, not erased, is read as NextEntity and ReadAttribTextFields would read it, and
/// its fields go to `sink`, the value's length set, when its tag passes the sink's filter; every
/// other is passed over as SkipEntityBody passes it. None of them is damaged: the walk stops, with
/// nothing of it read, at an attribute that the full read might find damaged, as at any record
/// PassSequenceInPlace stops at. True when it passed the SEQEND. entityRecord is left as it was.
bool VisitSequenceInPlace(DrawingReader* reader, AttributeSink sink);

/// Reads the length of the extended data. Only when NextEntity returned 1 and hasExtendedData.
void BeginExtendedData(DrawingReader* reader);

/// Reads the next extended data item into extendedDataItem and returns 1; 0 when none is left.
/// Data that does not end at its length, or runs into the end of the record or of the file,
/// ends the items there and marks the entity damaged.
int NextExtendedItem(DrawingReader* reader);

/// Reads the data part, decodes the common fields and the type's fields, and leaves the stream
/// on the next record. 1 when the type has a decoder entry, 0 otherwise.
int ReadEntityBody(DrawingReader* reader);

/// The tag and the value of the current entity, an ATTRIB, as ReadEntityBody would leave them
/// in attribTag and attribValue, but in place: views into the data part, valid until the
/// stream is read again. The extended data and the data part are read as ReadEntityBody reads
/// them, and the stream is left on the next record; no field of entityRecord is decoded.
void ReadAttribTextsInPlace(DrawingReader* reader, std::string_view* tag, std::string_view* value);

/// What ReadAttribTextsInPlace reads: its tag, and the bytes of its value as a field would keep
/// them (up to 256), of which the text runs to the first NUL; how long that text is is looked at
/// for an attribute handed on (valueLength, once AttribValueLength has set it).
struct AttribTextFields {
  std::string_view tag;
  const char* value = nullptr;
  uint16_t valueKept = 0;
  uint16_t valueLength = 0;
};

/// ReadAttribTextsInPlace, the value's length not yet looked at: for a reader that looks at the
/// tag first, then at the value of an attribute it takes (SetAttribValueLength).
AttribTextFields ReadAttribTextFields(DrawingReader* reader);

/// Sets the valueLength of fields that ReadAttribTextFields read.
inline void SetAttribValueLength(AttribTextFields* fields) {
  fields->valueLength = static_cast<uint16_t>(strnlen(fields->value, fields->valueKept));
}

/// The value's text of `fields` (up to its first NUL), its length set.
inline std::string_view AttribValueText(const AttribTextFields& fields) {
  return std::string_view(fields.value, fields.valueLength);
}

/// Passes over the rest of the record, its extended data and data part, without decoding them,
/// and leaves the stream where ReadEntityBody would: for a reader that looks at the header
/// alone. The fields of the current entity that a body sets keep what they held.
void SkipEntityBody(DrawingReader* reader);

/// The walk end as a short lower-case word ("end_of_section", "end_marker", ...).
const char* WalkEndName(WalkEnd end);

/// The fewest records one after another that GuessRecordsFrom takes as the walk's own.
inline constexpr int kGuessedChain = 16;

/// A guess at where a walk over the main stream might stand, for a walk begun from there instead
/// of from the section's start: within `count` bytes of the file at `bytes`, the first of which
/// lies at `position`, the first offset from which kGuessedChain ordinary records (no jump, no
/// end marker, no type that ends the walk, a length that holds the header) follow one another
/// below `sectionEnd`, and then on that chain the place just behind its first SEQEND, which no
/// sequence reaches over. -1 when there is none, or the chain breaks before its SEQEND, within
/// the bytes. A guess it is: only a walk that reaches the place tells.
int64_t GuessPlaceBehindSeqend(const unsigned char* bytes, size_t count, int64_t position,
                               int64_t sectionEnd);

/// Starts the reader's walk over the entities at `position` in the main stream, as a walk that
/// has met nothing yet.
void StartEntityWalkAt(DrawingReader* reader, int64_t position);

/// What a walk begun at a place of the main stream met there up to `end`: ordinary records one
/// after another, `count` of them, the type byte of the last `lastTypeByte`.
struct WalkedRecords {
  int64_t from = 0;
  int64_t end = 0;
  int32_t count = 0;
  uint8_t lastTypeByte = 0;
};

/// Whether the reader's walk would walk `records` as ordinary records, as the walk that met them
/// did: it stands at their first, in the main stream, continuing its stretch; it has met none of
/// their bytes and the byte budget holds them.
bool MayTakeWalkedRecords(const DrawingReader& reader, const WalkedRecords& records);

/// Takes `records` (MayTakeWalkedRecords) into the reader's walk, with the bookkeeping the walk
/// over them would have done, and moves the stream behind them.
void TakeWalkedRecords(DrawingReader* reader, const WalkedRecords& records);
