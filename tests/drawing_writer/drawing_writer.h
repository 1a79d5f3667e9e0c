#pragma once
// The drawing writer: the reader's inverse. A drawing is described by plain structs (header
// values, table records, entity lists) and turned into the bytes of a drawing file, either in
// memory (BuildDrawing) or streamed to a file entity by entity (BeginDrawingFile ...).
//
// File layout: header, entities section, block table, layer table, blocks section (empty unless
// given), extras area. Every address the header holds is computed unless overridden.
//
// Entities are built field by field: the header and common fields from the WriterEntity's
// values (the presence bits of entityFlags and extraFlags follow from which optional values are
// set), and the data part behind the common fields from `body`, which the Put functions and the
// typed helpers (AddLine, AddInsert, AddAttrib, AddSeqend, ...) append to. For types 1 to 11
// the body begins with the first point's x and y.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

/// One block or layer table record: flags, the 32-byte name field, the rest zero.
struct WriterTableRecord {
  uint8_t flags = 0;
  std::string name;  // written into the 32-byte name field; longer names are cut
  Bytes rest;        // bytes behind the name field (zero-filled up to recordSize)
};

struct WriterTable {
  std::optional<int16_t> recordSize;  // default: the size real drawings of the version use
  std::vector<WriterTableRecord> records;
  std::optional<int32_t> recordCount;   // override of the stored count (e.g. high bits set)
  std::optional<int32_t> tableAddress;  // override of the stored address
};

/// Where a jump record leads: an entity of the main list or of the extras list (index ==
/// size of the list means just behind its last entity), or a raw stored address.
struct JumpTarget {
  bool toExtras = false;
  size_t entityIndex = 0;
  std::optional<int32_t> rawAddress;  // stored as is when set
};

/// A jump to entity `index` of the extras list, or of the main list.
JumpTarget ToExtras(size_t index);
JumpTarget ToMain(size_t index);

struct WriterEntity {
  uint8_t type = 0;  // 1 to 24; 18 makes a jump record
  bool erased = false;
  int16_t layerIndex = 0;
  uint16_t optionFlags = 0;
  bool attribsFollow = false;  // entityFlags bit 7 (INSERT)
  bool noZ = false;            // entityFlags bit 2 for types 1, 2, 21, 22 in AC1006 and AC1009
  // Common fields; each is stored when set.
  std::optional<uint8_t> color;
  std::optional<int16_t> linetypeIndex;  // one byte before AC1009, two in AC1009
  std::optional<double> elevation;
  std::optional<double> thickness;
  std::optional<Bytes> handle;        // count byte and the bytes (AC1006, AC1009)
  std::optional<int16_t> extraWord;   // AC1009
  std::optional<Bytes> extendedData;  // the items (see the Eed functions)
  bool extraFlagsByte = false;        // store the extraFlags byte even when nothing needs it
  uint8_t extraFlagBits = 0;          // further bits OR-ed into extraFlags
  Bytes body;                         // the data part behind the common fields
  JumpTarget jump;                    // type 18
  uint16_t jumpPadding = 0;           // type 18: bytes behind the address
  // Raw overrides for damaged drawings.
  std::optional<uint8_t> typeByte;             // the whole stored type byte
  std::optional<uint8_t> entityFlags;          // the whole stored flags byte
  std::optional<uint16_t> recordLength;        // the stored record length
  std::optional<uint16_t> extendedDataLength;  // the stored extended data length
};

struct Drawing {
  int16_t version = 4;                       // VersionIndex: 0 AC1002 ... 4 AC1009
  std::optional<std::string> versionString;  // the six bytes; default from `version`
  std::optional<uint16_t> headerExtent;      // default: what real drawings of the version use
  int16_t handlesEnabled = 0;                // AC1006, AC1009
  int16_t codePage = 0;                      // AC1009: the index of the drawing's code page
  WriterTable blocks;
  WriterTable layers;
  std::vector<WriterEntity> entities;  // the entities section, in order
  std::vector<WriterEntity> extras;    // records of the extras area, reached by jumps
  Bytes blocksSection;                 // the blocks section's bytes
  Bytes afterEntities;  // bytes behind entitiesEnd, before the tables (e.g. an end marker)
  // Overrides of the stored section values.
  std::optional<int32_t> entitiesStart, entitiesEnd, blocksStart, blocksSize, extrasStart,
      extrasSize;
  std::vector<std::pair<size_t, Bytes>> patches;  // bytes written over the result at offsets
  std::optional<size_t> truncateTo;               // cut the file to this many bytes
};

/// Where the parts of a built drawing lie.
struct DrawingLayout {
  int64_t headerEnd = 0;
  int64_t entitiesStart = 0, entitiesEnd = 0;
  int64_t blockTableAddress = 0, layerTableAddress = 0;
  int64_t blocksStart = 0, extrasStart = 0, fileSize = 0;
  std::vector<int64_t> entityPositions;  // file offset of each main-list record
  std::vector<int64_t> extrasPositions;  // file offset of each extras record
};

/// The version string of a VersionIndex ("AC1002" ... "AC1009").
const char* VersionString(int16_t version);

/// The header's size in the file for a version and header extent.
int64_t HeaderSize(int16_t version, uint16_t headerExtent);

/// The header extent a drawing gets when it sets none.
uint16_t DefaultHeaderExtent(int16_t version);

/// The bytes of the drawing file.
Bytes BuildDrawing(const Drawing& drawing, DrawingLayout* layout = nullptr);

/// The bytes of one entity record as it would stand at `position`, with jumps resolved
/// through `layout` (which may be null when the entity is no jump record).
Bytes EncodeEntity(const Drawing& drawing, const WriterEntity& entity,
                   const DrawingLayout* layout = nullptr);

/// Writes `bytes` to the host file `path`. False on failure.
bool WriteFileBytes(const std::string& path, const Bytes& bytes);

/// BuildDrawing and WriteFileBytes in one.
bool WriteDrawingFile(const std::string& path, const Drawing& drawing,
                      DrawingLayout* layout = nullptr);

// --- Streaming: for drawings too big to hold in memory twice. `drawing` gives the header and
// tables; its entity list is ignored, entities are appended one by one (no jump records).
struct DrawingFileWriter {
  std::FILE* file = nullptr;
  const Drawing* drawing = nullptr;
  Bytes pending;  // bytes not yet written to the file
  int64_t written = 0;
  int64_t entityCount = 0;
  bool failed = false;
};

/// Creates `path` and writes a placeholder header. False when the file cannot be created.
bool BeginDrawingFile(DrawingFileWriter* writer, const std::string& path, const Drawing& drawing);

/// Appends one entity record to the entities section.
void AppendDrawingEntity(DrawingFileWriter* writer, const WriterEntity& entity);

/// Writes the tables and the final header and closes the file. False when a write failed.
bool FinishDrawingFile(DrawingFileWriter* writer);

// --- Data part fields, appended to an entity's body in file order.
void PutByte(WriterEntity* entity, uint8_t value);
void PutInt16(WriterEntity* entity, int16_t value);
void PutInt32(WriterEntity* entity, int32_t value);
void PutDouble(WriterEntity* entity, double value);
void PutPoint(WriterEntity* entity, double x, double y);
void PutPoint(WriterEntity* entity, double x, double y, double z);
/// A 16-bit length and the bytes of `text`.
void PutString(WriterEntity* entity, const std::string& text);

// --- Extended data items, appended to an entity's extendedData (which they create).
void EedString(WriterEntity* entity, const std::string& text);                    // code 0
void EedApplication(WriterEntity* entity, int16_t value);                         // code 1
void EedControl(WriterEntity* entity, bool open);                                 // code 2
void EedLayer(WriterEntity* entity, int16_t value);                               // code 3
void EedBinary(WriterEntity* entity, const Bytes& data);                          // code 4
void EedHandle(WriterEntity* entity, const Bytes& eightBytes);                    // code 5
void EedPoint(WriterEntity* entity, uint8_t code, double x, double y, double z);  // 10 to 13
void EedReal(WriterEntity* entity, uint8_t code, double value);                   // 40 to 42
void EedInt16(WriterEntity* entity, int16_t value);                               // code 70
void EedInt32(WriterEntity* entity, int32_t value);                               // code 71
void EedRaw(WriterEntity* entity, const Bytes& bytes);                            // any bytes

// --- Typed helpers: append a record to drawing->entities with its fields laid out as the
// version stores them, and return it for further settings (the reference is valid until the
// next entity is added).
void AddBlockRecord(Drawing* drawing, const std::string& name, uint8_t flags = 0);
void AddLayerRecord(Drawing* drawing, const std::string& name, uint8_t flags = 0);

struct Point3d {
  double x = 0.0, y = 0.0, z = 0.0;
};

/// The optional fields of an INSERT; each set field sets its option bit.
struct InsertOptions {
  std::optional<double> scaleX, scaleY, rotation, scaleZ;
  std::optional<int16_t> columnCount, rowCount;
  std::optional<double> columnSpacing, rowSpacing;
  std::optional<Point3d> extrusion;  // AC1006, AC1009
};

/// The text options of TEXT (m = 1), ATTDEF and ATTRIB (m = 2); each set field sets its bit.
struct TextOptions {
  std::optional<double> rotation, widthFactor, obliqueAngle;
  std::optional<uint8_t> styleIndex, generationFlags, horizontalAlignment;
  std::optional<std::pair<double, double>> alignPoint;
  std::optional<Point3d> extrusion;          // AC1006, AC1009
  std::optional<uint8_t> verticalAlignment;  // AC1009
};

/// Appends the text option fields to `entity` and sets their bits with base mask `m`.
void PutTextOptions(WriterEntity* entity, int16_t version, uint16_t m, const TextOptions& options);

WriterEntity& AddEntity(Drawing* drawing, uint8_t type);
/// A LINE from (x1, y1, z1) to (x2, y2, z2); the z values are stored in AC1006 and AC1009.
WriterEntity& AddLine(Drawing* drawing, Point3d from, Point3d to);
WriterEntity& AddText(Drawing* drawing, double x, double y, double height, const std::string& text,
                      const TextOptions& options = {});
WriterEntity& AddBlock(Drawing* drawing, double x, double y);
WriterEntity& AddEndblk(Drawing* drawing);
WriterEntity& AddInsert(Drawing* drawing, int16_t blockIndex, double x, double y,
                        bool attribsFollow, const InsertOptions& options = {});
WriterEntity& AddAttdef(Drawing* drawing, double x, double y, double height,
                        const std::string& defaultText, const std::string& prompt,
                        const std::string& tag, uint8_t attribFlags = 0,
                        const TextOptions& options = {});
WriterEntity& AddAttrib(Drawing* drawing, const std::string& tag, const std::string& value,
                        double x = 0.0, double y = 0.0, double height = 1.0,
                        const TextOptions& options = {});
/// A SEQEND; `sequenceOpen` says whether it closes an open sequence (4-byte field).
WriterEntity& AddSeqend(Drawing* drawing, bool sequenceOpen = true);
WriterEntity& AddPolyline(Drawing* drawing, uint8_t polylineFlags = 0);
WriterEntity& AddVertex(Drawing* drawing, double x, double y);
/// A jump record in the main list (or in the extras list when `inExtras`).
WriterEntity& AddJump(Drawing* drawing, JumpTarget target, bool inExtras = false);

/// A drawing with the block PART and the layer 0, and one insertion of PART at (1, 2) followed by
/// one attribute whose `tag` holds `value`: the smallest drawing that gives an extract line.
Drawing TaggedDrawing(const std::string& tag, const std::string& value);

/// How the walk of a JumpChainDrawing comes back to records it has met, after the insertion.
enum class ChainLoop {
  kJumpBack,                // a jump back into the entities section, which jumps to the insertion
  kWalkOnIntoTheChain,      // a jump to a LINE just below the chain, walking on into its last jump
  kWalkOnIntoTheInsertion,  // a jump to a LINE just below the insertion, walking on into it
};

/// TaggedDrawing's block and layer, a LINE, and a jump into the extras area to a chain of
/// `length` (at least 1) jumps there, each to the record before it; the last leads to an
/// insertion of PART whose attribute `tag` holds `value`, and a jump behind the insertion
/// closes a loop as `loop` says. A walk that forgets where it has been delivers the insertion
/// again and again.
Drawing JumpChainDrawing(size_t length, ChainLoop loop, const std::string& tag,
                         const std::string& value);

/// The entity helpers' building blocks, for streamed drawings: the same records, not appended.
WriterEntity MakeInsert(int16_t version, int16_t blockIndex, double x, double y, bool attribsFollow,
                        const InsertOptions& options = {});
WriterEntity MakeAttrib(int16_t version, const std::string& tag, const std::string& value,
                        double x = 0.0, double y = 0.0, double height = 1.0,
                        const TextOptions& options = {});
WriterEntity MakeSeqend(bool sequenceOpen = true);
WriterEntity MakeLine(int16_t version, Point3d from, Point3d to);
