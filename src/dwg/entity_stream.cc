// The walk over the entities section: record headers, jump records, the end test, and the
// data part with the common fields.
#include "dwg/entity_stream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "dwg/drawing_reader.h"
#include "dwg/entity_bodies.h"
#include "dwg/entity_layouts.h"
#include "dwg/record_cursor.h"
#include "dwg/record_layout.h"

namespace {

uint16_t LittleEndian16(const unsigned char* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

int EndWalk(DrawingReader* reader, WalkEnd end, int64_t position, int result) {
  reader->entityWalk.end = end;
  reader->entityWalk.endPosition = position;
  reader->entityWalk.endInExtras = reader->currentStream == &reader->extrasStream;
  return result;
}

WalkedStretches& LeftBehind(EntityWalk* walk, bool inExtras) {
  return walk->leftBehind[inExtras ? 1 : 0];
}

bool InStretch(const WalkedStretch& stretch, int64_t start, bool inExtras) {
  return stretch.inExtras == inExtras && start >= stretch.from && start < stretch.to;
}

// How far above a record the bits of the met bytes are looked through for the next one.
constexpr int64_t kMetBytesLookAhead = 4096;

bool MetByte(const std::vector<uint64_t>& bits, int64_t at) {
  const uint64_t word = static_cast<uint64_t>(at) >> 6;
  return word < bits.size() && ((bits[word] >> (at & 63)) & 1) != 0;
}

// Marks the bytes [from, to) as met, as far as the bits reach (the file's end).
void MarkMetBytes(std::vector<uint64_t>* bits, int64_t from, int64_t to) {
  to = std::min<int64_t>(to, static_cast<int64_t>(bits->size()) * 64);
  for (int64_t at = std::max<int64_t>(from, 0); at < to;) {
    const int64_t bit = at & 63;
    const int64_t count = std::min<int64_t>(64 - bit, to - at);
    const uint64_t mask = count == 64 ? ~uint64_t{0} : ((uint64_t{1} << count) - 1) << bit;
    (*bits)[static_cast<size_t>(at >> 6)] |= mask;
    at += count;
  }
}

// The first met byte in [from, limit), or `limit` when there is none.
int64_t NextMetByte(const std::vector<uint64_t>& bits, int64_t from, int64_t limit) {
  limit = std::min<int64_t>(limit, static_cast<int64_t>(bits.size()) * 64);
  for (int64_t at = from; at < limit;) {
    const uint64_t word = bits[static_cast<size_t>(at >> 6)] >> (at & 63);
    if (word != 0) return std::min(limit, at + std::countr_zero(word));
    at = (at | 63) + 1;
  }
  return limit;
}

// Whether the record at `start` begins a stretch, or walks on into one, that the walk has met.
// A record that continues the current stretch below the next stretch above it needs no search.
bool WalksIntoMetRecords(DrawingReader* reader, int64_t start, bool inExtras) {
  EntityWalk& walk = reader->entityWalk;
  const bool continues = walk.current.to > walk.current.from && walk.current.inExtras == inExtras &&
                         walk.current.to == start;
  if (continues && start < walk.nextStretchStart) return false;
  if (InStretch(walk.current, start, inExtras)) return true;
  const std::vector<uint64_t>& bits = walk.metBytes[inExtras ? 1 : 0];
  if (!bits.empty()) {
    if (MetByte(bits, start)) return true;
    walk.nextStretchStart = NextMetByte(bits, start, start + kMetBytesLookAhead);
  } else {
    const WalkedStretches& met = LeftBehind(&walk, inExtras);
    auto above = met.upper_bound(start);
    if (above != met.begin() && start < std::prev(above)->second) return true;
    walk.nextStretchStart = above == met.end() ? INT64_MAX : above->first;
  }
  // The current stretch is left behind when this record begins a new one.
  if (walk.current.inExtras == inExtras && walk.current.from > start)
    walk.nextStretchStart = std::min(walk.nextStretchStart, walk.current.from);
  return false;
}

// Turns the stretches left behind in one stream into the bits of the bytes they hold, one per
// byte of the file, and lets the stretches go.
void KeepMetBytesAsBits(EntityWalk* walk, bool inExtras, int64_t fileSize) {
  std::vector<uint64_t>& bits = walk->metBytes[inExtras ? 1 : 0];
  bits.assign(static_cast<size_t>((fileSize + 63) / 64), 0);  // may throw: nothing changed
  WalkedStretches& met = LeftBehind(walk, inExtras);
  for (const auto& [from, to] : met) MarkMetBytes(&bits, from, to);
  WalkedStretches().swap(met);
}

// Puts the current stretch among those left behind, joined with any it overlaps or touches.
void LeaveCurrentBehind(EntityWalk* walk, int64_t fileSize) {
  const WalkedStretch& current = walk->current;
  if (current.to <= current.from) return;
  std::vector<uint64_t>& bits = walk->metBytes[current.inExtras ? 1 : 0];
  if (!bits.empty()) {
    MarkMetBytes(&bits, current.from, current.to);
    return;
  }
  WalkedStretches& met = LeftBehind(walk, current.inExtras);
  if (met.size() >= kMostWalkedStretches) {
    KeepMetBytesAsBits(walk, current.inExtras, fileSize);
    MarkMetBytes(&bits, current.from, current.to);
    return;
  }
  int64_t from = current.from;
  int64_t to = current.to;
  auto first = met.upper_bound(from);
  if (first != met.begin() && std::prev(first)->second >= from) --first;
  auto last = first;
  for (; last != met.end() && last->first <= to; ++last) {
    from = std::min(from, last->first);
    to = std::max(to, last->second);
  }
  if (first == last) {
    met.emplace_hint(last, from, to);  // the one allocation: nothing is lost when it fails
    return;
  }
  // Joined: the first stretch's node is kept and takes the joined bounds.
  const auto kept = first++;
  met.erase(first, last);
  auto node = met.extract(kept);
  node.key() = from;
  node.mapped() = to;
  met.insert(std::move(node));
}

// Adds the record to the current stretch when it continues it, or leaves that behind and
// begins a new one after a jump. False when there is no memory to note it.
bool NoteWalked(DrawingReader* reader, int64_t start, uint16_t length, bool inExtras) {
  WalkedStretch& current = reader->entityWalk.current;
  if (current.to > current.from && current.inExtras == inExtras && current.to == start) {
    current.to = start + length;
    return true;
  }
  try {
    LeaveCurrentBehind(&reader->entityWalk, DrawingFileSize(reader));
  } catch (const std::bad_alloc&) {
    return false;
  }
  current = WalkedStretch{start, start + length, inExtras};
  return true;
}

// The header bytes at the stream's position, in place when the stream's buffer holds them all
// (the common case: nothing is copied), else copied into `local`, 0xFF for each byte beyond the
// end of the file, as a byte read gives it. `available` tells how many the file held; the
// stream is left where it was.
const unsigned char* PeekHeaderBytes(BinaryInputStream* stream, unsigned char* local,
                                     size_t* available) {
  if (static_cast<size_t>(stream->bufferFill - stream->bufferPos) >= kHeaderBytes) {
    *available = kHeaderBytes;
    return stream->buffer + stream->bufferPos;
  }
  const int64_t start = StreamPosition(stream);
  *available = ReadStreamBlock(stream, local, kHeaderBytes);
  std::memset(local + *available, 0xFF, kHeaderBytes - *available);
  SeekStream(stream, start, false);
  return local;
}

// Moves the stream from the record's first byte past `count` header bytes, as far as the file
// holds them: reads do not move beyond the end of the file.
void PassHeaderBytes(BinaryInputStream* stream, size_t count, size_t available) {
  const size_t taken = count < available ? count : available;
  if (static_cast<size_t>(stream->bufferFill - stream->bufferPos) >= taken) {
    stream->bufferPos += static_cast<int32_t>(taken);
  } else {
    SeekStream(stream, StreamPosition(stream) + static_cast<int64_t>(taken), false);
  }
}

// What a record's type byte tells the walk in place: whether a record of it may be walked
// without the header read's steps (not the end marker, no type that ends the walk, no jump), and
// whether it is an insertion, not erased, that may have attributes following.
enum : uint8_t { kNotInPlace = 0, kInPlace = 1, kInsertInPlace = 2 };
constexpr auto kInPlaceKinds = [] {
  std::array<uint8_t, 256> table{};
  for (int typeByte = 0; typeByte < 256; ++typeByte) {
    const int type = typeByte & kTypeMask;
    if (typeByte == kEndMarker || kEndingTypes[type] || type == kEntityJump) continue;
    table[typeByte] = typeByte == kEntityInsert ? kInsertInPlace : kInPlace;
  }
  return table;
}();

// Whether the record beginning at `start` continues the current stretch below the next stretch
// met above it: such a record is no cycle (WalksIntoMetRecords) and only moves the stretch's end
// (NoteWalked).
inline bool ContinuesStretch(const EntityWalk& walk, int64_t start, bool inExtras) {
  const WalkedStretch& current = walk.current;
  return current.to > current.from && current.inExtras == inExtras && current.to == start &&
         start < walk.nextStretchStart;
}

// The length of the entity record whose header `bytes` (the stream's buffer holds all nine)
// begins at `start`, when the record is an ordinary one: no end marker, no type that ends the
// walk, no jump, a length that holds its header, the whole record in the file and within the
// byte budget, continuing the current stretch below the next met one, so no cycle. 0 for any
// other record, which the header read's steps one by one decide on.
inline uint16_t OrdinaryRecordLength(const DrawingReader* reader, const unsigned char* bytes,
                                     int64_t start, bool inExtras) {
  const EntityWalk& walk = reader->entityWalk;
  if (kInPlaceKinds[bytes[kHeaderTypeAt]] == kNotInPlace) return 0;
  const uint16_t recordLength = LittleEndian16(bytes + kHeaderLengthAt);
  const int64_t fileSize = reader->mainStream.fileSize;
  if (recordLength < HeaderLength(bytes[kHeaderFlagsAt]) || start + recordLength > fileSize)
    return 0;
  if (walk.bytesWalked + recordLength > fileSize) return 0;
  return ContinuesStretch(walk, start, inExtras) ? recordLength : 0;
}

// An attribute's texts read straight from the bytes of its record.

// The rows of an attribute's data part before its value, and the value's and the tag's.
constexpr size_t kValueRow = RowOfField(kAttribLayout, TAGSIFT_AT(attribValue));
constexpr LayoutRow kValueField = kAttribLayout[kValueRow];
constexpr LayoutRow kTagField = kAttribLayout[kValueRow + 1];
static_assert(kValueField.kind == StoredForm::kString && kTagField.kind == StoredForm::kString &&
                  kTagField.at == TAGSIFT_AT(attribTag) && StoredAlways(kValueField) &&
                  StoredAlways(kTagField),
              "an attribute's value and tag follow one another in every record");

// Where an attribute's value begins in its data part, for one version and one record's flag
// bits: the bytes of the fields of fixed size before the handle, whether a handle is stored,
// and the bytes of those between the handle and the value.
struct alignas(4) ValueOffset {
  uint8_t beforeHandle = 0;
  bool handle = false;
  uint8_t afterHandle = 0;
};

// The fields before the value depend on the version, entityFlags and the extra word's bit of
// extraFlags alone, and only the handle among them is of variable size.
constexpr bool RowsBeforeValueFitTable() {
  int handles = 0;
  for (size_t i = 0; i < kValueRow; ++i) {
    const LayoutRow& row = kAttribLayout[i];
    if (row.optionsSet != 0 || row.optionsClear != 0 || row.whileSequenceOpen) return false;
    if ((row.extraFlagsSet & ~kExtraFlagExtraWord) != 0) return false;
    if (row.kind == StoredForm::kHandle) {
      ++handles;
    } else if (row.kind == StoredForm::kString) {
      return false;
    }
  }
  return handles <= 1;
}
static_assert(RowsBeforeValueFitTable(), "the value's offset no longer fits its table");

constexpr ValueOffset ValueOffsetOf(const RecordFacts& facts) {
  ValueOffset offset;
  for (size_t i = 0; i < kValueRow; ++i) {
    const LayoutRow& row = kAttribLayout[i];
    if (!RowStored(row, facts)) continue;
    if (row.kind == StoredForm::kHandle) {
      offset.handle = true;
    } else if (offset.handle) {
      offset.afterHandle = static_cast<uint8_t>(offset.afterHandle + StoredSize(row));
    } else {
      offset.beforeHandle = static_cast<uint8_t>(offset.beforeHandle + StoredSize(row));
    }
  }
  return offset;
}

// ValueOffsetOf for each version, [256 * (extra word bit set) + entityFlags].
constexpr auto kValueOffsets = [] {
  std::array<std::array<ValueOffset, 512>, kVersionAC1009 + 1> table{};
  for (int16_t version = kVersionAC1002; version <= kVersionAC1009; ++version) {
    for (int index = 0; index < 512; ++index) {
      RecordFacts facts;
      facts.version = version;
      facts.entityFlags = static_cast<uint8_t>(index & 0xFF);
      facts.extraFlags = index >= 256 ? kExtraFlagExtraWord : 0;
      table[static_cast<size_t>(version)][static_cast<size_t>(index)] = ValueOffsetOf(facts);
    }
  }
  return table;
}();

// ValueOffsets for the drawings of `version`; null for a version the table has no row of.
inline const ValueOffset* ValueOffsetsOf(int16_t version) {
  if (version < kVersionAC1002 || version > kVersionAC1009) return nullptr;
  return kValueOffsets[static_cast<size_t>(version)].data();
}

/// The size of the extended data item at `item` (its code byte first) of a stretch with
/// `left` bytes from there on, as ReadExtendedItem reads it; 0 when the item would reach beyond
/// the stretch.
size_t ExtendedItemSize(const unsigned char* item, size_t left) {
  size_t size = 1;
  switch (item[0]) {
    case 0:
    case 4:
      if (left < 2) return 0;
      size = 2 + item[1];  // a length byte and that many bytes
      break;
    case 2:
      size = 2;
      break;
    case 1:
    case 3:
    case 70:
      size = 3;
      break;
    case 71:
      size = 5;
      break;
    case 5:
    case 40:
    case 41:
    case 42:
      size = 9;
      break;
    case 10:
    case 11:
    case 12:
    case 13:
      size = 25;
      break;
    default:
      break;  // the code byte alone
  }
  return size <= left ? size : 0;
}

// The length of the text at `text` up to its first NUL, at most `kept` bytes, of which
// `readable` (at least `kept`) may be read: a word at a time while whole words may be read.
[[gnu::always_inline]] inline size_t TextLength(const char* text, size_t kept, size_t readable) {
  size_t at = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    for (; at < kept && readable - at >= sizeof(uint64_t); at += sizeof(uint64_t)) {
      uint64_t word;
      std::memcpy(&word, text + at, sizeof word);
      // The lowest byte marked is the first NUL: a borrow marks only bytes above one.
      const uint64_t nuls = (word - kOnes) & ~word & kHighs;
      if (nuls != 0) return std::min(kept, at + static_cast<size_t>(std::countr_zero(nuls)) / 8);
    }
    if (at >= kept) return kept;
  }
  return at + strnlen(text + at, kept - at);
}

// What SoundAttribFields finds: the tag, the value's bytes and how many a field keeps, the
// bytes of the extended data (its length included) before the data part, and where in the data
// part the tag ends. Kept apart from AttribTextFields so that the walk's loop holds them in
// registers and makes the fields only for an attribute it hands on.
struct SoundAttrib {
  std::string_view tag;
  const char* value;
  uint16_t valueKept;
  uint32_t extended;
  uint32_t end;

  AttribTextFields Fields() const { return AttribTextFields{tag, value, valueKept}; }
};

// The fields of an attribute whose record's `rest` bytes (behind its header, extended data
// first when `extendedData`) lie at `bytes`, when it is sound: its extended data ends exactly
// at its length (as PassExtendedDataInPlace passes it), its data part is no longer than the
// record buffer and holds every field up to the tag's end. Such a record the full read takes
// without damage, and to the same texts. False for any other. The bytes up to `bufferEnd` may be
// read. Inlined into the walk's loop, which keeps its state in registers around it.
[[gnu::always_inline]] inline bool SoundAttribFields(const unsigned char* bytes, uint32_t rest,
                                                     const unsigned char* bufferEnd,
                                                     bool extendedData, uint8_t entityFlags,
                                                     uint8_t extraFlags, const ValueOffset* offsets,
                                                     SoundAttrib* sound) {
  uint32_t extended = 0;
  if (extendedData) {
    if (rest < 2) return false;
    const uint32_t length = LittleEndian16(bytes);
    if (length > rest - 2) return false;
    for (uint32_t at = 0; at < length;) {
      const size_t size = ExtendedItemSize(bytes + 2 + at, length - at);
      if (size == 0) return false;
      at += static_cast<uint32_t>(size);
    }
    extended = 2 + length;
  }
  const unsigned char* data = bytes + extended;
  const uint32_t length = rest - extended;
  if (length > kRecordBufferSize) return false;
  static_assert(kExtraFlagExtraWord << 6 == 256, "the extra word's bit picks a table's half");
  const ValueOffset offset = offsets[((extraFlags & kExtraFlagExtraWord) << 6) | entityFlags];
  uint32_t at = offset.beforeHandle;
  if (offset.handle) {
    if (at >= length) return false;
    const uint8_t count = data[at++];
    if (count <= 8) at += count;
  }
  at += offset.afterHandle;
  if (at + 2 > length) return false;
  const uint32_t valueLength = LittleEndian16(data + at);
  const uint32_t valueAt = at + 2;
  at = valueAt + valueLength;
  if (at + 2 > length) return false;
  const uint32_t tagLength = LittleEndian16(data + at);
  const uint32_t tagAt = at + 2;
  at = tagAt + tagLength;
  if (at > length) return false;
  const char* tag = reinterpret_cast<const char*>(data + tagAt);
  sound->tag =
      std::string_view(tag, TextLength(tag, std::min<size_t>(tagLength, kTagField.size - 1),
                                       static_cast<size_t>(bufferEnd - (data + tagAt))));
  sound->value = reinterpret_cast<const char*>(data + valueAt);
  sound->valueKept = static_cast<uint16_t>(std::min<size_t>(valueLength, kValueField.size - 1));
  sound->extended = extended;
  sound->end = at;
  return true;
}

// What the walk in place stops at, besides what OrdinaryRecordLength leaves to the header read.
enum class InPlaceStop {
  kAtInsertWithAttributes,        // before an insertion, not erased, whose attributes follow
  kAfterSeqend,                   // behind a SEQEND; every record held whole by the buffer
  kAfterSeqendReadingAttributes,  // kAfterSeqend, each attribute read (before one not sound)
};

// The records passed in place by WalkRecordsInPlace: how many, and whether the last was a
// SEQEND that it stopped behind.
struct WalkedInPlace {
  int32_t count = 0;
  bool seqendPassed = false;
  uint16_t insertLength = 0;  // kAtInsertWithAttributes: the length of the ordinary insertion
                              // (OrdinaryRecordLength) it stopped at, 0 for any other stop
};

// Passes in place, in one loop over the stream's buffer, the ordinary records ahead
// (OrdinaryRecordLength) whose headers the buffer holds, up to what `kStop` says, with the walk's
// bookkeeping of them all: their bytes, the current stretch's end, the last type byte and the
// entity count. What holds for every record of a run is found once before the loop: the stretch
// is continued, the end of the section and the next stretch met lie ahead of the record, and
// the file and the byte budget hold its end. Stops, with nothing of it read, at the first
// record that has to go the whole way; a record whose end the buffer does not hold is the
// last passed (kAtInsertWithAttributes: the stream is moved behind it; at an insertion whose
// attributes follow it tells the insertion's length when that is an ordinary record). Reading
// attributes, each attribute not erased goes to `sink` as ReadAttribTextFields reads it, when it is
// sound (SoundAttribFields); the walk stops at one that is not.
template <InPlaceStop kStop>
WalkedInPlace WalkRecordsInPlace(DrawingReader* reader, AttributeSink sink = {}) {
  constexpr bool kWhole = kStop != InPlaceStop::kAtInsertWithAttributes;
  constexpr bool kReadsAttributes = kStop == InPlaceStop::kAfterSeqendReadingAttributes;
  WalkedInPlace walked;
  EntityWalk& walk = reader->entityWalk;
  if (walk.end != WalkEnd::kWalking) return walked;
  BinaryInputStream* stream = reader->currentStream;
  const DrawingHeader& header = reader->header;
  const int64_t base = stream->bufferStart;
  const int64_t first = base + stream->bufferPos;
  if (first < header.extrasStart && first >= header.entitiesEnd) return walked;
  if (!ContinuesStretch(walk, first, stream == &reader->extrasStream)) return walked;
  // The records begin below the next stretch met and, walking up from below the section's end,
  // below that end (at worst a record past the extras' start is left to NextEntity); they end
  // within the file and within the byte budget, the file's size less the bytes met before them.
  int64_t startBound = walk.nextStretchStart;
  if (first < header.entitiesEnd) startBound = std::min<int64_t>(startBound, header.entitiesEnd);
  const int64_t fileSize = reader->mainStream.fileSize;
  int64_t endBound = std::min(fileSize, fileSize - (walk.bytesWalked - first));
  // In buffer offsets: a header begins below headerBound, a record ends at endBound at most.
  const int64_t fill = stream->bufferFill;
  const int64_t headerBound =
      std::min<int64_t>(startBound - base, fill - static_cast<int64_t>(kHeaderBytes) + 1);
  endBound -= base;
  if constexpr (kWhole) endBound = std::min(endBound, fill);
  [[maybe_unused]] const ValueOffset* offsets = ValueOffsetsOf(header.versionIndex);
  const unsigned char* buffer = stream->buffer;
  int64_t at = stream->bufferPos;
  int64_t last = at;  // where the last record passed begins
  while (at < headerBound) {
    const unsigned char* bytes = buffer + at;
    const uint8_t typeByte = bytes[kHeaderTypeAt];
    const uint8_t kind = kInPlaceKinds[typeByte];
    const uint8_t entityFlags = bytes[kHeaderFlagsAt];
    if (kind != kInPlace) {
      if (kind == kNotInPlace) break;
      if constexpr (kStop == InPlaceStop::kAtInsertWithAttributes) {
        if ((entityFlags & kEntityFlagAttribsFollow) != 0) {
          const uint16_t length = LittleEndian16(bytes + kHeaderLengthAt);
          if (length >= HeaderLength(entityFlags) && at + length <= endBound)
            walked.insertLength = length;
          break;
        }
      }
    }
    const uint16_t recordLength = LittleEndian16(bytes + kHeaderLengthAt);
    if (recordLength < kHeaderBytes && recordLength < HeaderLength(entityFlags)) break;
    if (at + recordLength > endBound) break;
    if constexpr (kReadsAttributes) {
      if (typeByte == kEntityAttrib) {
        const uint16_t headerLength = HeaderLength(entityFlags);
        const uint8_t extraFlags =
            (entityFlags & kEntityFlagExtraFlags) != 0 ? bytes[kHeaderExtraFlagsAt] : 0;
        const bool extendedData = (extraFlags & kExtraFlagExtendedData) != 0;
        SoundAttrib sound;
        if (offsets == nullptr ||
            !SoundAttribFields(bytes + headerLength, recordLength - headerLength, buffer + fill,
                               extendedData, entityFlags, extraFlags, offsets, &sound))
          break;
        if (TagPasses(sink.filter, sound.tag)) {
          AttribTextFields fields = sound.Fields();
          fields.valueLength = static_cast<uint16_t>(TextLength(
              fields.value, fields.valueKept,
              static_cast<size_t>(buffer + fill -
                                  reinterpret_cast<const unsigned char*>(fields.value))));
          sink.take(sink.context, fields);
        }
      }
    }
    last = at;
    at += recordLength;
    ++walked.count;
    if constexpr (kWhole) {
      if ((typeByte & kTypeMask) == kEntitySeqend) {
        walked.seqendPassed = true;
        break;
      }
    }
  }
  if (walked.count == 0) return walked;
  const unsigned char* lastHeader = buffer + last;
  walk.endTypeByte = lastHeader[kHeaderTypeAt];
  walk.bytesWalked += base + at - first;
  walk.current.to = base + at;
  walk.entityCount += walked.count;
  if constexpr (kWhole) {
    // What the last record's header read and body would leave: its extended data not begun,
    // or passed by an attribute's read.
    walk.eedRemaining = 0;
    walk.eedBegun = false;
    walk.eedOverrun = false;
    reader->readPastEnd = false;
    if constexpr (kReadsAttributes) {
      // An attribute passed last was read, its extended data passed.
      walk.eedBegun = lastHeader[kHeaderTypeAt] == kEntityAttrib &&
                      (lastHeader[kHeaderFlagsAt] & kEntityFlagExtraFlags) != 0 &&
                      (lastHeader[kHeaderExtraFlagsAt] & kExtraFlagExtendedData) != 0;
    }
  }
  if (at <= fill) {
    stream->bufferPos = static_cast<int32_t>(at);
  } else {
    SeekStream(stream, base + at, false);
  }
  return walked;
}

// What the type byte says of a record (erased, its type), with the fields that only some records
// hold set to their defaults.
void TakeTypeByte(EntityRecord* entity, uint8_t typeByte) {
  entity->erased = (typeByte & kTypeByteErased) != 0;
  entity->entityType = typeByte & kTypeMask;
  entity->extraFlags = 0;
  entity->hasExtendedData = false;
  entity->points[0].z = 0.0;
  entity->points[1].z = 0.0;
}

// The header fields of a record other than a jump after its length: the layer, the option bits,
// the length left to read and the extraFlags byte; its extended data not begun.
void TakeLayerAndOptions(EntityRecord* entity, EntityWalk* walk, const unsigned char* bytes,
                         uint16_t recordLength) {
  entity->layerIndex = static_cast<int16_t>(LittleEndian16(bytes + kHeaderLayerAt));
  entity->optionFlags = LittleEndian16(bytes + kHeaderOptionsAt);
  entity->remainingLength = recordLength - HeaderLength(entity->entityFlags);
  walk->eedRemaining = 0;
  walk->eedBegun = false;
  walk->eedOverrun = false;
  if (entity->entityFlags & kEntityFlagExtraFlags) {
    entity->extraFlags = bytes[kHeaderExtraFlagsAt];
    entity->hasExtendedData = (entity->extraFlags & kExtraFlagExtendedData) != 0;
  }
}

// The walk's bookkeeping of an ordinary record (OrdinaryRecordLength) whose header `bytes`
// begins at `start`, whether its header is read or the record is passed in place: what the steps
// of ReadEntityHeader note of it (its type byte, its bytes, the current stretch's end).
void NoteOrdinaryRecord(EntityWalk* walk, const unsigned char* bytes, int64_t start,
                        uint16_t recordLength) {
  walk->endTypeByte = bytes[kHeaderTypeAt];
  walk->bytesWalked += recordLength;
  walk->current.to = start + recordLength;
}

// The header of an ordinary record (OrdinaryRecordLength) read in one go, with what the steps
// of ReadEntityHeader do for it.
void ReadOrdinaryHeader(DrawingReader* reader, const unsigned char* bytes, int64_t start,
                        uint16_t recordLength, bool inExtras) {
  EntityRecord& entity = reader->entityRecord;
  EntityWalk& walk = reader->entityWalk;
  NoteOrdinaryRecord(&walk, bytes, start, recordLength);
  TakeTypeByte(&entity, bytes[kHeaderTypeAt]);
  entity.entityFlags = bytes[kHeaderFlagsAt];
  entity.recordPosition = start;
  entity.recordLength = recordLength;
  entity.inExtras = inExtras;
  entity.damaged = false;
  TakeLayerAndOptions(&entity, &walk, bytes, recordLength);
  reader->currentStream->bufferPos += HeaderLength(entity.entityFlags);
}

// Reads one record header step by step (NextEntity reads an ordinary one in one go). 1 when
// read (a jump record included), 0 for a type that ends the walk or a record that cannot be
// walked, -1 for the end marker or the end of the file.
int ReadEntityHeader(DrawingReader* reader) {
  EntityRecord& entity = reader->entityRecord;
  BinaryInputStream* stream = reader->currentStream;
  const int64_t start = StreamPosition(stream);
  if (start >= DrawingFileSize(reader)) return EndWalk(reader, WalkEnd::kEndOfFile, start, -1);
  reader->readPastEnd = false;
  const bool inExtras = stream == &reader->extrasStream;
  unsigned char local[kHeaderBytes];
  size_t available;
  const unsigned char* bytes = PeekHeaderBytes(stream, local, &available);
  const uint8_t typeByte = bytes[kHeaderTypeAt];
  reader->entityWalk.endTypeByte = typeByte;
  if (typeByte == kEndMarker) {
    PassHeaderBytes(stream, 1, available);
    return EndWalk(reader, WalkEnd::kEndMarker, start, -1);
  }
  TakeTypeByte(&entity, typeByte);
  if (EndsWalk(entity.entityType)) {
    PassHeaderBytes(stream, 1, available);  // the stream stays just behind the type byte
    return EndWalk(reader, WalkEnd::kEndingType, start, 0);
  }

  entity.entityFlags = bytes[kHeaderFlagsAt];
  const uint16_t recordLength = LittleEndian16(bytes + kHeaderLengthAt);
  const bool jump = entity.entityType == kEntityJump;
  const uint16_t headerLength = jump ? kJumpHeaderLength : HeaderLength(entity.entityFlags);
  if (available < 4 || recordLength < headerLength)
    return EndWalk(reader, WalkEnd::kDamagedRecord, start, 0);
  // A record the walk has already met, reached again through a jump or by walking on into
  // them from below: the walk is going round a jump cycle and would deliver them again.
  if (WalksIntoMetRecords(reader, start, inExtras))
    return EndWalk(reader, WalkEnd::kByteBudget, start, 0);
  // The bytes of the record that the file holds count against the file's size: a walk that
  // has met more than that is going round a jump cycle.
  const int64_t inFile = DrawingFileSize(reader) - start;
  const int64_t walked =
      reader->entityWalk.bytesWalked + (recordLength < inFile ? recordLength : inFile);
  if (walked > DrawingFileSize(reader)) return EndWalk(reader, WalkEnd::kByteBudget, start, 0);
  reader->entityWalk.bytesWalked = walked;

  entity.recordPosition = start;
  entity.recordLength = recordLength;
  entity.inExtras = inExtras;
  entity.damaged = false;
  if (!NoteWalked(reader, start, recordLength, inExtras))
    return EndWalk(reader, WalkEnd::kByteBudget, start, 0);
  if (jump) {
    entity.jumpAddress = static_cast<int32_t>(
        LittleEndian16(bytes + kHeaderJumpAddressAt) |
        static_cast<uint32_t>(LittleEndian16(bytes + kHeaderJumpAddressAt + 2)) << 16);
    PassHeaderBytes(stream, kJumpHeaderLength, available);
    SkipBytes(reader, recordLength - kJumpHeaderLength);
    return 1;
  }
  TakeLayerAndOptions(&entity, &reader->entityWalk, bytes, recordLength);
  if (available < headerLength) return EndWalk(reader, WalkEnd::kDamagedRecord, start, 0);
  PassHeaderBytes(stream, headerLength, available);
  return 1;
}

// Follows the jump record in entityRecord: bit 31 set leads into the extras area.
bool FollowJump(DrawingReader* reader) {
  const uint32_t address = static_cast<uint32_t>(reader->entityRecord.jumpAddress);
  int64_t target = address & kJumpTargetMask;
  if (address & kJumpIntoExtras) {
    reader->currentStream = &reader->extrasStream;
    target += reader->header.extrasStart;
  } else {
    reader->currentStream = &reader->mainStream;
  }
  ++reader->entityWalk.jumpCount;
  return SeekCurrent(reader, target);
}

}  // namespace

void SeekEntities(DrawingReader* reader) {
  reader->currentStream = &reader->mainStream;
  SeekCurrent(reader, reader->header.entitiesStart);
  reader->entityWalk = EntityWalk{};
}

int NextEntity(DrawingReader* reader) {
  if (reader->entityWalk.end != WalkEnd::kWalking) return 0;
  BinaryInputStream* stream = reader->currentStream;
  const int64_t position = StreamPosition(stream);
  const DrawingHeader& header = reader->header;
  if (position < header.extrasStart && position >= header.entitiesEnd)
    return EndWalk(reader, WalkEnd::kEndOfSection, position, 0);
  // An ordinary record whose header the buffer holds is read in one go.
  if (static_cast<size_t>(stream->bufferFill - stream->bufferPos) >= kHeaderBytes) {
    const unsigned char* bytes = stream->buffer + stream->bufferPos;
    const bool inExtras = stream == &reader->extrasStream;
    if (const uint16_t length = OrdinaryRecordLength(reader, bytes, position, inExtras)) {
      reader->readPastEnd = false;
      ReadOrdinaryHeader(reader, bytes, position, length, inExtras);
      ++reader->entityWalk.entityCount;
      return 1;
    }
  }
  if (ReadEntityHeader(reader) != 1) return 0;
  while (reader->entityRecord.entityType == kEntityJump) {
    if (!FollowJump(reader))
      return EndWalk(reader, WalkEnd::kDamagedRecord, reader->entityRecord.recordPosition, 0);
    if (ReadEntityHeader(reader) != 1) return 0;
  }
  ++reader->entityWalk.entityCount;
  return 1;
}

bool PassSequenceInPlace(DrawingReader* reader, PassedRecords* passed) {
  BinaryInputStream* stream = reader->currentStream;
  const int32_t from = stream->bufferPos;
  passed->bytes = stream->buffer + from;
  passed->position = StreamPosition(stream);
  const WalkedInPlace walked = WalkRecordsInPlace<InPlaceStop::kAfterSeqend>(reader);
  passed->count = walked.count;
  passed->length = static_cast<size_t>(stream->bufferPos - from);
  return walked.seqendPassed;
}

bool VisitSequenceInPlace(DrawingReader* reader, AttributeSink sink) {
  return WalkRecordsInPlace<InPlaceStop::kAfterSeqendReadingAttributes>(reader, sink).seqendPassed;
}

int NextInsertWithAttributes(DrawingReader* reader) {
  for (;;) {
    // The records passed in place are those that the loop below would read the header of and
    // pass over with SkipEntityBody, one by one, with the same bookkeeping: the walk goes on
    // from the same place, and none of them is looked at but for its header.
    const WalkedInPlace walked = WalkRecordsInPlace<InPlaceStop::kAtInsertWithAttributes>(reader);
    if (walked.insertLength != 0) {
      // An ordinary insertion, its header in the buffer: read as NextEntity reads it.
      BinaryInputStream* stream = reader->currentStream;
      reader->readPastEnd = false;
      ReadOrdinaryHeader(reader, stream->buffer + stream->bufferPos, StreamPosition(stream),
                         walked.insertLength, stream == &reader->extrasStream);
      ++reader->entityWalk.entityCount;
      return 1;
    }
    if (NextEntity(reader) == 0) return 0;
    const EntityRecord& entity = reader->entityRecord;
    if (!entity.erased && IsInsertWithAttributes(entity.entityType, entity.entityFlags)) return 1;
    SkipEntityBody(reader);
  }
}

const char* WalkEndName(WalkEnd end) {
  switch (end) {
    case WalkEnd::kWalking:
      return "walking";
    case WalkEnd::kEndOfSection:
      return "end_of_section";
    case WalkEnd::kEndMarker:
      return "end_marker";
    case WalkEnd::kEndOfFile:
      return "end_of_file";
    case WalkEnd::kEndingType:
      return "ending_type";
    case WalkEnd::kDamagedRecord:
      return "damaged_record";
    case WalkEnd::kByteBudget:
      return "byte_budget";
  }
  return "";
}

namespace {

// Passes over extended data the caller has not read, so that the data part is found.
void FinishExtendedData(DrawingReader* reader) {
  if (!reader->entityRecord.hasExtendedData) return;
  if (!reader->entityWalk.eedBegun) BeginExtendedData(reader);
  while (NextExtendedItem(reader)) {
  }
}

/// Passes the extended data of a record whose items nobody reads by its length, in place, when
/// the stream's buffer holds all of it and its items end exactly at its end: the walk is then
/// where BeginExtendedData and NextExtendedItem would leave it, with the same lengths left.
/// False, with nothing read, for any other (those take the item by item way, which also finds
/// an overrun).
bool PassExtendedDataInPlace(DrawingReader* reader) {
  EntityRecord& entity = reader->entityRecord;
  EntityWalk& walk = reader->entityWalk;
  if (walk.eedBegun || reader->readPastEnd || entity.remainingLength < 2) return false;
  const BinaryInputStream* stream = reader->currentStream;
  const size_t available = static_cast<size_t>(stream->bufferFill - stream->bufferPos);
  if (available < 2) return false;
  const unsigned char* bytes = stream->buffer + stream->bufferPos;
  const size_t length = LittleEndian16(bytes);
  if (length > entity.remainingLength - 2u || available < 2 + length) return false;
  const unsigned char* items = bytes + 2;
  for (size_t at = 0; at < length;) {
    const size_t size = ExtendedItemSize(items + at, length - at);
    if (size == 0) return false;
    at += size;
  }
  ReadInPlace(reader, 2 + length);
  entity.remainingLength = static_cast<uint16_t>(entity.remainingLength - 2 - length);
  walk.eedBegun = true;
  walk.eedRemaining = 0;
  return true;
}

// Reads the data part: in place when the stream's buffer holds all of it, else into the record
// buffer, at most the buffer's size; the rest of a longer record is skipped. A record that the
// extended data overran is read from where that stopped to the record's end.
void FetchDataPart(DrawingReader* reader) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord& entity = reader->entityRecord;
  uint32_t length = entity.remainingLength;
  if (reader->entityWalk.eedOverrun) {
    const int64_t end = entity.recordPosition + entity.recordLength;
    const int64_t here = CurrentPosition(reader);
    if (here > end) SeekCurrent(reader, end);
    length = here < end ? static_cast<uint32_t>(end - here) : 0;
  }
  uint32_t fetched = length;
  if (fetched > kRecordBufferSize) {
    fetched = kRecordBufferSize;
    entity.damaged = true;
  }
  reader->readPastEnd = false;
  entity.remainingLength = 0;
  const unsigned char* data = fetched == length ? ReadInPlace(reader, fetched) : nullptr;
  if (data != nullptr) {
    StartRecordCursor(cursor, data, fetched);
    return;
  }
  if (ReadBytes(reader, reader->recordBuffer, fetched) < fetched) entity.damaged = true;
  if (length > fetched) SkipBytes(reader, length - fetched);
  StartRecordCursor(cursor, reader->recordBuffer, fetched);
}

}  // namespace

namespace {

// ReadAttribTextFields for an attribute whose rest the stream's buffer holds and that is sound
// (SoundAttribFields). False, with nothing read, for any other.
bool ReadSoundAttribInPlace(DrawingReader* reader, AttribTextFields* fields) {
  EntityRecord& entity = reader->entityRecord;
  EntityWalk& walk = reader->entityWalk;
  BinaryInputStream* stream = reader->currentStream;
  const ValueOffset* offsets = ValueOffsetsOf(reader->header.versionIndex);
  const uint32_t rest = entity.remainingLength;
  if (offsets == nullptr || walk.eedBegun || reader->readPastEnd ||
      static_cast<uint32_t>(stream->bufferFill - stream->bufferPos) < rest)
    return false;
  const unsigned char* bytes = stream->buffer + stream->bufferPos;
  SoundAttrib sound;
  if (!SoundAttribFields(bytes, rest, stream->buffer + stream->bufferFill, entity.hasExtendedData,
                         entity.entityFlags, entity.extraFlags, offsets, &sound))
    return false;
  // As the full read leaves it: the extended data passed, the data part read, the cursor behind
  // the tag.
  if (entity.hasExtendedData) {
    walk.eedBegun = true;
    walk.eedRemaining = 0;
  }
  entity.remainingLength = 0;
  stream->bufferPos += static_cast<int32_t>(rest);
  RecordCursor* cursor = &reader->recordCursor;
  cursor->data = bytes + sound.extended;
  cursor->length = rest - sound.extended;
  cursor->position = sound.end;
  cursor->overrun = false;
  *fields = sound.Fields();
  return true;
}

}  // namespace

AttribTextFields ReadAttribTextFields(DrawingReader* reader) {
  AttribTextFields fields;
  if (ReadSoundAttribInPlace(reader, &fields)) return fields;
  RecordCursor* cursor = &reader->recordCursor;
  if (!reader->entityRecord.hasExtendedData || !PassExtendedDataInPlace(reader))
    FinishExtendedData(reader);
  FetchDataPart(reader);
  // The fields before the value are passed as the ATTRIB decoder takes them.
  PassLayoutRows<kAttribLayout, kValueRow>(cursor, FactsOf(*reader));
  const size_t valueLength = static_cast<uint16_t>(TakeInt16(cursor));
  const size_t available = cursor->length - cursor->position;
  fields.value = reinterpret_cast<const char*>(cursor->data + cursor->position);
  fields.valueKept =
      static_cast<uint16_t>(std::min<size_t>({valueLength, kValueField.size - 1, available}));
  SkipTaken(cursor, valueLength);
  fields.tag = TakeStringInPlace(cursor, kTagField.size);
  return fields;
}

void ReadAttribTextsInPlace(DrawingReader* reader, std::string_view* tag, std::string_view* value) {
  AttribTextFields fields = ReadAttribTextFields(reader);
  SetAttribValueLength(&fields);
  *tag = fields.tag;
  *value = AttribValueText(fields);
}

int ReadEntityBody(DrawingReader* reader) {
  FinishExtendedData(reader);
  FetchDataPart(reader);
  const int result = DecodeEntityType(reader) ? 1 : 0;
  if (reader->recordCursor.overrun) reader->entityRecord.damaged = true;
  if (reader->entityRecord.damaged) ++reader->entityWalk.damagedCount;
  return result;
}

void SkipEntityBody(DrawingReader* reader) {
  EntityRecord& entity = reader->entityRecord;
  const int64_t end = entity.recordPosition + entity.recordLength;
  // However its extended data and data part are laid out, damaged or not, ReadEntityBody
  // leaves a record that the file holds whole at the record's end: the walk goes on from there
  // alike, and the fields it would decode are never looked at by a reader that skips. A
  // record cut off by the end of the file is read as ReadEntityBody reads it, so that the
  // walk ends where it ends for the full decoder.
  if (end > DrawingFileSize(reader) || reader->entityWalk.eedBegun) {
    ReadEntityBody(reader);
    return;
  }
  SeekCurrent(reader, end);
  entity.remainingLength = 0;
}

int64_t GuessPlaceBehindSeqend(const unsigned char* bytes, size_t count, int64_t position,
                               int64_t sectionEnd) {
  const int64_t limit = std::min<int64_t>(static_cast<int64_t>(count), sectionEnd - position);
  for (int64_t from = 0; from + static_cast<int64_t>(kHeaderBytes) <= limit; ++from) {
    int chain = 0;
    int64_t behindSeqend = -1;
    int64_t at = from;
    while (at + static_cast<int64_t>(kHeaderBytes) <= limit) {
      const unsigned char* header = bytes + at;
      const uint8_t typeByte = header[kHeaderTypeAt];
      if (kInPlaceKinds[typeByte] == kNotInPlace) break;
      const uint16_t length = LittleEndian16(header + kHeaderLengthAt);
      if (length < HeaderLength(header[kHeaderFlagsAt]) || at + length > limit) break;
      at += length;
      ++chain;
      if (behindSeqend < 0 && (typeByte & kTypeMask) == kEntitySeqend) behindSeqend = at;
      if (chain >= kGuessedChain && behindSeqend >= 0) return position + behindSeqend;
    }
    // A chain this long is taken to be the walk's: one that breaks before its SEQEND gives none.
    if (chain >= kGuessedChain) return -1;
  }
  return -1;
}

void StartEntityWalkAt(DrawingReader* reader, int64_t position) {
  reader->currentStream = &reader->mainStream;
  SeekCurrent(reader, position);
  reader->entityWalk = EntityWalk{};
}

bool MayTakeWalkedRecords(const DrawingReader& reader, const WalkedRecords& records) {
  const EntityWalk& walk = reader.entityWalk;
  if (walk.end != WalkEnd::kWalking || reader.currentStream != &reader.mainStream) return false;
  if (StreamPosition(&reader.mainStream) != records.from || records.end <= records.from)
    return false;
  const WalkedStretch& current = walk.current;
  if (current.inExtras || current.to <= current.from || current.to != records.from) return false;
  const int64_t fileSize = reader.mainStream.fileSize;
  if (records.end > fileSize || walk.bytesWalked + (records.end - records.from) > fileSize)
    return false;
  const std::vector<uint64_t>& bits = walk.metBytes[0];
  if (!bits.empty()) return NextMetByte(bits, records.from, records.end) == records.end;
  const WalkedStretches& met = walk.leftBehind[0];
  auto above = met.upper_bound(records.from);
  if (above != met.begin() && std::prev(above)->second > records.from) return false;
  return above == met.end() || above->first >= records.end;
}

void TakeWalkedRecords(DrawingReader* reader, const WalkedRecords& records) {
  EntityWalk& walk = reader->entityWalk;
  walk.bytesWalked += records.end - records.from;
  walk.current.to = records.end;
  walk.entityCount += records.count;
  walk.endTypeByte = records.lastTypeByte;
  walk.eedRemaining = 0;
  walk.eedBegun = false;
  walk.eedOverrun = false;
  SeekCurrent(reader, records.end);
}
