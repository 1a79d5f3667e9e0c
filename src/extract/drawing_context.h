#pragma once
// One drawing's state through the drawing pass: the reader and its walk, the drawing's block and
// layer names, the insertion whose attributes are being gathered, the values found for the
// template's attribute columns, and the extract lines the drawing has produced. One context per
// drawing, passed to every function that reads or writes it; the run's template, which it
// points to, is only read while drawings are read.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dwg/drawing_reader.h"
#include "extract/insert_snapshot.h"
#include "extract/line_writer.h"
#include "extract/modern_record_writer.h"
#include "extract/name_index.h"
#include "extract/record_writer.h"
#include "extract/tag_inventory.h"
#include "template/template.h"

/// Where the drawing name that BL:DWGNAME writes comes from: set by the caller, or taken by the
/// pass from the drawing's path, a DOS path (the name part) or a host path (its last component
/// without its extension).
enum class DrawingNameFrom : uint8_t { kGiven, kDosPath, kHostPath };

/// The line forms of the classic command line.
inline constexpr int16_t kOutputSdf = 1;
inline constexpr int16_t kOutputCdf = 2;

/// How the drawing pass ended for one drawing.
enum class DrawingOutcome {
  kRead,          // read to the end of its entities
  kOtherVersion,  // not a drawing of one of the five versions: nothing read
  kDamaged,       // header, tables or entity stream damaged: the lines before the damage stand
  kCannotOpen,    // the file could not be opened
  kStopped,       // the run ended while the drawing was read: its results are void
  kOutOfMemory,   // memory ran out: errorCode holds the run's code (5 or 6)
};

/// Which part of a drawing was found damaged.
enum class DamagedPart {
  kNone,
  kHeader,      // the drawing header: nothing read
  kBlockTable,  // the block table: nothing read
  kLayerTable,  // the layer table: nothing read
  kEntities,    // the entities: what came before the damage was read
};

/// Where the entities of a drawing are damaged: the walk over them ended before the end of their
/// section, or a record that the pass decoded (an insertion, an attribute) did not hold its
/// fields whole and was passed.
struct EntityDamage {
  WalkEnd walkEnd = WalkEnd::kEndOfSection;  // how the walk ended; kEndOfSection: at its end
  uint8_t endTypeByte = 0;                   // with kEndingType: the type byte met
  int64_t walkEndPosition = 0;               // where the walk ended, a file offset
  int32_t damagedRecords = 0;                // records decoded with damage, and passed
  int64_t firstDamagedRecord = 0;            // the file offset of the first of them
};

/// The extract bytes a drawing holds before it hands them on in the middle of the pass.
inline constexpr size_t kExtractBytesBound = size_t{1} << 20;

/// The room of a drawing's lines: up to the bound and one more line.
inline constexpr size_t kExtractBytesRoom = kExtractBytesBound + (size_t{1} << 16);

/// A drawing file of at most this many bytes is read whole by one read, its streams reading the
/// bytes in memory; a context keeps the room for up to kWholeDrawingKept of them.
inline constexpr int64_t kWholeDrawingBound = int64_t{1} << 18;
inline constexpr size_t kWholeDrawingKept = size_t{1} << 16;

/// The value found for one attribute column of the current insertion; empty when none matched.
struct AttributeValue {
  char text[kAttributeValueSize] = {};
  uint16_t length = 0;   // of the text, up to its terminator
  bool present = false;  // an attribute of the insertion matched the column
};

/// The column found for a tag last time: a drawing's attributes mostly come with a few tags,
/// each in the same bytes. A tag of up to kLongestTag bytes is kept as its first eight bytes
/// and, when longer, its last eight (else 0), which with its length are its bytes whole.
struct ColumnMemo {
  static constexpr size_t kLongestTag = 16;
  uint64_t head = 0;
  uint64_t tail = 0;
  uint8_t length = 0xFF;  // of the tag; 0xFF: nothing kept
  int32_t column = -1;
};
inline constexpr size_t kColumnMemos = 32;

/// DrawingContext::columnsSet when a column beyond the 64th may have a value.
inline constexpr uint64_t kColumnsBeyondMask = ~uint64_t{0};

/// A value of an N column that is not a number, as the drawing gave it, and what was written
/// for it: the first one of each column in a drawing.
struct NumberReport {
  size_t column = 0;
  std::string value;    // the drawing's bytes
  std::string written;  // the digits written
};

struct ModernLineForm;

/// When helpers read a drawing's insertions (with lineJobs above 1): from which size of drawing
/// on, since below it the threads cost more than they give; how many insertions go to a helper
/// at once; and after how many batches that gave no line the pass reads the rest of the drawing
/// itself (a drawing whose tags match nothing gains nothing from helpers that only decode), with
/// scouts walking pieces of it ahead of the pass, of how many bytes.
struct LineHelping {
  int64_t fromDrawingSize = int64_t{1} << 22;
  size_t insertionsPerBatch = 1024;
  size_t batchesWithoutLines = 1;
  /// The bytes of the entity stream each scout walks ahead of the pass (line_workers.h).
  int64_t scoutPieceBytes = int64_t{1} << 21;
  /// Whether the pass waits for a scout to take each piece rather than walk one that none has
  /// taken yet itself (for tests: every piece is scouted).
  bool passWaitsForScouts = false;
};

struct DrawingContext {
  DrawingReader drawingReader;
  /// The run's template, which the drawing's lines are written by: set by the caller, and only
  /// read while the drawing is (the run's workers share it).
  const LineTemplate* lineTemplate = nullptr;
  /// With no lineForm: the classic form of the lines, kOutputSdf or kOutputCdf.
  int16_t outputFormat = kOutputSdf;
  /// The drawing's path as it was found (a DOS path such as "C:WORK\FLOOR1.DWG", or on the
  /// modern command line a host path), and whether it is a host path, opened as it is.
  std::string drawingPath;
  bool openAsHostPath = false;
  /// When opened at a host path, when not -1: the size the search found the file to have, which
  /// the open takes instead of asking the host again, or kListedRegularFile (host_file.h).
  int64_t foundSize = -1;
  /// When not empty, the host path the drawing is opened at in place of drawingPath (the DOS
  /// path that the search resolved).
  std::string hostPath;
  /// When set, the drawing is these bytes in memory, read as its file would be (drawingPath is
  /// then only the name it goes by); they stay the caller's and must last until the pass ends.
  const unsigned char* memoryBytes = nullptr;
  size_t memorySize = 0;
  bool inMemory = false;
  /// Why the drawing could not be opened, when the pass says kCannotOpen: the text and errno.
  std::string openError;
  int openErrorCode = 0;
  /// With kOtherVersion: the file's size and its first bytes (at most 16).
  int64_t fileSize = 0;
  std::string leadingBytes;
  /// The part found damaged, and for the entities where; kEntities comes with the outcome kRead
  /// as well when the damage did not end the walk at a record that cannot be walked.
  DamagedPart damagedPart = DamagedPart::kNone;
  EntityDamage entityDamage;
  /// The modern command line's csv or jsonl form of the lines; none: the classic SDF or CDF.
  const ModernLineForm* lineForm = nullptr;
  /// The lines the drawing gave, and per attribute column whether an attribute matched it.
  uint64_t linesWritten = 0;
  std::vector<bool> columnMatched;
  /// The run's jobs, set by the engine: helpers may read a big drawing's insertions then.
  int lineJobs = 1;
  LineHelping lineHelping;
  /// When not -1, the drawing's file, opened for reading when the drawing was found: the pass
  /// takes it over in place of opening drawingPath.
  int openedHandle = -1;
  /// What BL:DWGNAME writes: set by the caller before the pass (the DOS name part of the path),
  /// or by the pass as it begins, from drawingPath, as extractNameFrom says.
  std::string extractDrawingName;
  DrawingNameFrom extractNameFrom = DrawingNameFrom::kGiven;
  NameIndexList blockNames;
  NameIndexList layerNames;
  InsertSnapshot insertSnapshot;
  /// One value per attribute column, in the columns' order.
  std::vector<AttributeValue> attributeValues;
  bool valuesSet = false;       // a value may be nonempty: only MatchAttribute sets one
  uint64_t columnsSet = 0;      // which of the first 64 columns have one; all: maybe any
  uint64_t columnsMatched = 0;  // which of the first 64 have columnMatched set by a match
  uint64_t columnsInPlace = 0;  // which have a view of bytes in the reader's buffer only
  ColumnMemo columnMemos[kColumnMemos];
  int16_t attributesFound = 0;  // 1 once an attribute of the current insertion has matched
  int16_t fieldWritten = 0;     // 1 once a field of the current line has been written
  bool stopped = false;         // handOverExtractBytes said the run is ending
  int errorCode = 0;            // with kOutOfMemory: 5 or 6
  bool commitBegun = false;     // the run has begun to write the drawing's results
  char nameLookupBuffer[kNameLookupSize] = {};
  /// The line being written, handed to extractBytes whole.
  OutputBytes lineBytes;
  /// What the pass's lines are written with (WritePassLine), once made at the drawing's first.
  LineSetup passLineSetup;
  bool passLineSetupMade = false;
  /// Room for the views of one line's attribute values and whether each is present. The
  /// matching keeps them for attributeValues as it sets and clears those (ClearAttributeValues
  /// makes them one per column), so that the pass's line takes them as they are.
  std::vector<std::string_view> lineAttributeTexts;
  std::unique_ptr<bool[]> lineAttributesPresent;
  /// The constant bytes of the csv or jsonl lines of lineForm, made at the drawing's first line.
  ModernLineParts modernLineParts;
  /// The extract lines the drawing produced and the run has not yet taken, with "\n" line ends,
  /// or with crlfLineEnds (set by the caller) "\r\n": every "\n" of a line is written as
  /// "\r\n" then, as the classic forms' files have them (AppendExtractBytes).
  std::string extractBytes;
  bool crlfLineEnds = false;
  /// The bytes of a small drawing file, read whole.
  std::string wholeDrawing;
  /// Takes extractBytes (and empties it) once it has reached kExtractBytesBound in the middle
  /// of the pass, so that a drawing's lines never need much more memory than that; false when
  /// the run is ending and the pass is to stop. Without it the bytes stay until the pass ends.
  std::function<bool(DrawingContext*)> handOverExtractBytes;
  /// Set by the caller when the values of N columns that are not numbers are to be reported:
  /// numberReports then holds them, and numberReported says which columns have one.
  bool reportNumbers = false;
  std::vector<NumberReport> numberReports;
  std::vector<bool> numberReported;
  /// Set by the caller when the run takes the tags of the insertions instead of writing lines
  /// (the tag inventory): every qualifying insertion's attributes go into drawingTags.
  bool collectTags = false;
  InsertionTags insertionTags;  // the insertion being read
  TagInventory drawingTags;     // the drawing's insertions so far
};

/// Makes `context` as a new one is, for another drawing, but for the reader and the pass's own
/// state, which the pass makes new as it begins; its texts and lists keep their room, and so do
/// the bytes of a small drawing.
void ResetDrawingContext(DrawingContext* context);

/// The pass's part of making the context new, on the thread that reads the drawing, as the pass
/// begins: the reader, the insertion being read, the column memos, how the pass ended, and the
/// drawing name when extractNameFrom asks for it.
void BeginDrawingPass(DrawingContext* context);

/// Appends `size` bytes of lines, or of a part of a line, to the drawing's extract bytes, each
/// "\n" as "\r\n" with crlfLineEnds.
void AppendExtractBytes(DrawingContext* context, const char* bytes, size_t size);

/// Takes the name part of the DOS path `path` as the drawing name.
void SetExtractDrawingName(DrawingContext* context, const char* path);
