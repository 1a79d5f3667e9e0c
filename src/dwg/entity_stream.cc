// The walk over the entities section: record headers, jump records, the end test, and the
// data part with the common fields.
#include "dwg/entity_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "dwg/drawing_reader.h"
#include "dwg/entity_bodies.h"
#include "dwg/record_cursor.h"

EntityRecord entityRecord;
EntityWalk entityWalk;

namespace {

// Types that end the walk where a record was due.
bool EndsWalk(uint8_t type) {
  return type == 0 || type == 5 || type == 6 || type == 10 || type > 24;
}

// Types whose entityFlags bit 2 says "no z stored" in AC1006 and AC1009 drawings.
bool HasZMarker(uint8_t type) { return type == 1 || type == 2 || type == 21 || type == 22; }

uint16_t LittleEndian16(const unsigned char* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

int EndWalk(WalkEnd end, int64_t position, int result) {
  entityWalk.end = end;
  entityWalk.endPosition = position;
  entityWalk.endInExtras = drawingReader.currentStream == &drawingReader.extrasStream;
  return result;
}

WalkedStretches& LeftBehind(bool inExtras) { return entityWalk.leftBehind[inExtras ? 1 : 0]; }

bool InStretch(const WalkedStretch& stretch, int64_t start, bool inExtras) {
  return stretch.inExtras == inExtras && start >= stretch.from && start < stretch.to;
}

// Whether the record at `start` begins a stretch, or walks on into one, that the walk has met.
// A record that continues the current stretch below the next stretch above it needs no search.
bool WalksIntoMetRecords(int64_t start, bool inExtras) {
  EntityWalk& walk = entityWalk;
  const bool continues = walk.current.to > walk.current.from && walk.current.inExtras == inExtras &&
                         walk.current.to == start;
  if (continues && start < walk.nextStretchStart) return false;
  if (InStretch(walk.current, start, inExtras)) return true;
  const WalkedStretches& met = LeftBehind(inExtras);
  auto above = met.upper_bound(start);
  if (above != met.begin() && start < std::prev(above)->second) return true;
  // The current stretch is left behind when this record begins a new one.
  walk.nextStretchStart = above == met.end() ? INT64_MAX : above->first;
  if (walk.current.inExtras == inExtras && walk.current.from > start)
    walk.nextStretchStart = std::min(walk.nextStretchStart, walk.current.from);
  return false;
}

// Puts the current stretch among those left behind, joined with any it overlaps or touches.
void LeaveCurrentBehind() {
  const WalkedStretch& current = entityWalk.current;
  if (current.to <= current.from) return;
  WalkedStretches& met = LeftBehind(current.inExtras);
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

// Whether the record at `start` continues the current stretch.
bool ContinuesCurrentStretch(int64_t start, bool inExtras) {
  const WalkedStretch& current = entityWalk.current;
  return current.to > current.from && current.inExtras == inExtras && current.to == start;
}

// Adds the record to the current stretch when it continues it, or leaves that behind and
// begins a new one after a jump. False when there is no memory to note it.
bool NoteWalked(int64_t start, uint16_t length, bool inExtras) {
  WalkedStretch& current = entityWalk.current;
  if (current.to > current.from && current.inExtras == inExtras && current.to == start) {
    current.to = start + length;
    return true;
  }
  try {
    LeaveCurrentBehind();
  } catch (const std::bad_alloc&) {
    return false;
  }
  current = WalkedStretch{start, start + length, inExtras};
  return true;
}

// The record header's bytes: type, flags, length, the jump address or the layer and the
// option bits, and the extraFlags byte.
constexpr size_t kHeaderBytes = 9;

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

// Reads one record header. 1 when read (a jump record included), 0 for a type that ends the
// walk or a record that cannot be walked, -1 for the end marker or the end of the file.
int ReadEntityHeader() {
  EntityRecord& entity = entityRecord;
  BinaryInputStream* stream = drawingReader.currentStream;
  const int64_t start = StreamPosition(stream);
  if (start >= DrawingFileSize()) return EndWalk(WalkEnd::kEndOfFile, start, -1);
  drawingReader.readPastEnd = false;
  unsigned char local[kHeaderBytes];
  size_t available;
  const unsigned char* bytes = PeekHeaderBytes(stream, local, &available);
  const uint8_t typeByte = bytes[0];
  entityWalk.endTypeByte = typeByte;
  if (typeByte == 0xFF) {
    PassHeaderBytes(stream, 1, available);
    return EndWalk(WalkEnd::kEndMarker, start, -1);
  }

  entity.erased = false;
  entity.extraFlags = 0;
  entity.hasExtendedData = false;
  entity.points[0].z = 0.0;
  entity.points[1].z = 0.0;
  entity.erased = (typeByte & 0x80) != 0;
  entity.entityType = typeByte & 0x7F;
  if (EndsWalk(entity.entityType)) {
    PassHeaderBytes(stream, 1, available);  // the stream stays just behind the type byte
    return EndWalk(WalkEnd::kEndingType, start, 0);
  }

  entity.entityFlags = bytes[1];
  const uint16_t recordLength = LittleEndian16(bytes + 2);
  const bool jump = entity.entityType == kEntityJump;
  const uint16_t headerLength = (entity.entityFlags & 0x40) && !jump ? 9 : 8;
  if (available < 4 || recordLength < headerLength)
    return EndWalk(WalkEnd::kDamagedRecord, start, 0);
  // A record the walk has already met, reached again through a jump or by walking on into
  // them from below: the walk is going round a jump cycle and would deliver them again.
  const bool inExtras = stream == &drawingReader.extrasStream;
  if (WalksIntoMetRecords(start, inExtras)) return EndWalk(WalkEnd::kByteBudget, start, 0);
  // The bytes of the record that the file holds count against the file's size: a walk that
  // has met more than that is going round a jump cycle.
  const int64_t inFile = DrawingFileSize() - start;
  const int64_t walked = entityWalk.bytesWalked + (recordLength < inFile ? recordLength : inFile);
  if (walked > DrawingFileSize()) return EndWalk(WalkEnd::kByteBudget, start, 0);
  entityWalk.bytesWalked = walked;

  entity.recordPosition = start;
  entity.recordLength = recordLength;
  entity.inExtras = inExtras;
  entity.damaged = false;
  if (!NoteWalked(start, recordLength, inExtras)) return EndWalk(WalkEnd::kByteBudget, start, 0);
  if (jump) {
    entity.jumpAddress = static_cast<int32_t>(
        LittleEndian16(bytes + 4) | static_cast<uint32_t>(LittleEndian16(bytes + 6)) << 16);
    PassHeaderBytes(stream, 8, available);
    SkipBytes(recordLength - 8u);
    return 1;
  }
  entity.layerIndex = static_cast<int16_t>(LittleEndian16(bytes + 4));
  entity.optionFlags = LittleEndian16(bytes + 6);
  entity.remainingLength = recordLength - 8;
  entityWalk.eedRemaining = 0;
  entityWalk.eedBegun = false;
  entityWalk.eedOverrun = false;
  if (entity.entityFlags & 0x40) {
    entity.extraFlags = bytes[8];
    --entity.remainingLength;
    entity.hasExtendedData = (entity.extraFlags & 0x02) != 0;
  }
  if (available < headerLength) return EndWalk(WalkEnd::kDamagedRecord, start, 0);
  PassHeaderBytes(stream, headerLength, available);
  return 1;
}

// Follows the jump record in entityRecord: bit 31 set leads into the extras area.
bool FollowJump() {
  const uint32_t address = static_cast<uint32_t>(entityRecord.jumpAddress);
  int64_t target = address & 0x03FFFFFF;
  if (address & 0x80000000u) {
    drawingReader.currentStream = &drawingReader.extrasStream;
    target += drawingReader.header.extrasStart;
  } else {
    drawingReader.currentStream = &drawingReader.mainStream;
  }
  ++entityWalk.jumpCount;
  return SeekCurrent(target);
}

}  // namespace

void SeekEntities() {
  drawingReader.currentStream = &drawingReader.mainStream;
  SeekCurrent(drawingReader.header.entitiesStart);
  entityWalk = EntityWalk{};
}

int NextEntity() {
  if (entityWalk.end != WalkEnd::kWalking) return 0;
  const int64_t position = CurrentPosition();
  const DrawingHeader& header = drawingReader.header;
  if (position < header.extrasStart && position >= header.entitiesEnd)
    return EndWalk(WalkEnd::kEndOfSection, position, 0);
  if (ReadEntityHeader() != 1) return 0;
  while (entityRecord.entityType == kEntityJump) {
    if (!FollowJump()) return EndWalk(WalkEnd::kDamagedRecord, entityRecord.recordPosition, 0);
    if (ReadEntityHeader() != 1) return 0;
  }
  ++entityWalk.entityCount;
  return 1;
}

namespace {

// Whether a record header is that of an insertion, not erased, whose attributes follow.
bool IsInsertWithAttributes(const unsigned char* bytes) {
  return bytes[0] == kEntityInsert && (bytes[1] & 0x80) != 0;
}

// Passes in place over the records ahead that NextEntity would deliver and SkipEntityBody pass
// over, up to the next insertion with attributes, with the walk's bookkeeping of each (its
// stretch, its bytes, the entity count). Stops, with nothing of it read, at the first record
// that has to go the whole way: a record the stream's buffer does not hold the header of, the
// end of the section, a type that ends the walk, a jump, a record the walk may have met, one
// cut off by the end of the file or beyond the byte budget. Those are left to NextEntity.
void PassRecordsInPlace() {
  EntityWalk& walk = entityWalk;
  if (walk.end != WalkEnd::kWalking) return;
  BinaryInputStream* stream = drawingReader.currentStream;
  const DrawingHeader& header = drawingReader.header;
  const int64_t fileSize = DrawingFileSize();
  const bool inExtras = stream == &drawingReader.extrasStream;
  int32_t passed = 0;
  for (;;) {
    const int64_t start = StreamPosition(stream);
    if (start < header.extrasStart && start >= header.entitiesEnd) break;
    if (static_cast<size_t>(stream->bufferFill - stream->bufferPos) < kHeaderBytes) break;
    const unsigned char* bytes = stream->buffer + stream->bufferPos;
    const uint8_t type = bytes[0] & 0x7F;
    if (bytes[0] == 0xFF || EndsWalk(type) || type == kEntityJump) break;
    if (IsInsertWithAttributes(bytes)) break;
    const uint16_t recordLength = LittleEndian16(bytes + 2);
    const int64_t end = start + recordLength;
    if (recordLength < ((bytes[1] & 0x40) ? 9 : 8) || end > fileSize) break;
    if (walk.bytesWalked + recordLength > fileSize) break;
    if (!ContinuesCurrentStretch(start, inExtras) || WalksIntoMetRecords(start, inExtras)) break;
    walk.endTypeByte = bytes[0];
    walk.bytesWalked += recordLength;
    NoteWalked(start, recordLength, inExtras);  // continuing the stretch: no allocation
    ++passed;
    if (end - stream->bufferStart <= stream->bufferFill) {
      stream->bufferPos = static_cast<int32_t>(end - stream->bufferStart);
    } else {
      SeekStream(stream, end, false);
    }
  }
  walk.entityCount += passed;
}

}  // namespace

int NextInsertWithAttributes() {
  for (;;) {
    // The records passed in place are those that the loop below would read the header of and
    // pass over with SkipEntityBody, one by one, with the same bookkeeping: the walk goes on
    // from the same place, and none of them is looked at but for its header.
    PassRecordsInPlace();
    if (NextEntity() == 0) return 0;
    const EntityRecord& entity = entityRecord;
    if (entity.entityType == kEntityInsert && !entity.erased && (entity.entityFlags & 0x80))
      return 1;
    SkipEntityBody();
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
void FinishExtendedData() {
  if (!entityRecord.hasExtendedData) return;
  if (!entityWalk.eedBegun) BeginExtendedData();
  while (NextExtendedItem()) {
  }
}

// Reads the data part: in place when the stream's buffer holds all of it, else into the record
// buffer, at most the buffer's size; the rest of a longer record is skipped. A record that the
// extended data overran is read from where that stopped to the record's end.
void FetchDataPart() {
  EntityRecord& entity = entityRecord;
  uint32_t length = entity.remainingLength;
  if (entityWalk.eedOverrun) {
    const int64_t end = entity.recordPosition + entity.recordLength;
    const int64_t here = CurrentPosition();
    if (here > end) SeekCurrent(end);
    length = here < end ? static_cast<uint32_t>(end - here) : 0;
  }
  uint32_t fetched = length;
  if (fetched > kRecordBufferSize) {
    fetched = kRecordBufferSize;
    entity.damaged = true;
  }
  drawingReader.readPastEnd = false;
  entity.remainingLength = 0;
  const unsigned char* data = fetched == length ? ReadInPlace(fetched) : nullptr;
  if (data != nullptr) {
    StartRecordCursor(data, fetched);
    return;
  }
  if (ReadBytes(drawingReader.recordBuffer, fetched) < fetched) entity.damaged = true;
  if (length > fetched) SkipBytes(length - fetched);
  StartRecordCursor(drawingReader.recordBuffer, fetched);
}

void TakeHandle() {
  EntityRecord& entity = entityRecord;
  const uint8_t count = TakeByte();
  entity.handleLength = count;
  std::memset(entity.handle, 0, sizeof entity.handle);
  if (count > 8) return;
  for (int i = 8 - count; i < 8; ++i) entity.handle[i] = TakeByte();
}

// The fields every type shares, each present under its bit.
void TakeCommonFields() {
  EntityRecord& entity = entityRecord;
  const int16_t version = drawingReader.header.VersionIndex;
  const uint8_t flags = entity.entityFlags;
  entity.color = 0;
  entity.linetypeIndex = version == kVersionAC1009 ? 32767 : 256;
  entity.elevation = 0.0;
  entity.thickness = 0.0;
  entity.extrusion = Point3{};
  entity.handleLength = 0;
  for (uint8_t& byte : entity.handle) byte = 0;

  if (flags & 0x01) {
    entity.color = TakeByte();
    if (entity.color == 0) entity.color = -1;
  }
  if (flags & 0x02) entity.linetypeIndex = version == kVersionAC1009 ? TakeInt16() : TakeByte();
  if ((flags & 0x04) && !(version >= kVersionAC1006 && HasZMarker(entity.entityType)))
    entity.elevation = TakeDouble();
  if (flags & 0x08) entity.thickness = TakeDouble();
  if (version >= kVersionAC1006 && (flags & 0x20)) TakeHandle();
  if (version == kVersionAC1009 && (entity.extraFlags & 0x04)) entity.extraWord = TakeInt16();
  if (entity.entityType >= 1 && entity.entityType <= 11) {
    entity.points[0].x = TakeDouble();
    entity.points[0].y = TakeDouble();
  }
}

// Moves the cursor over the fields every type shares, as TakeCommonFields takes them, and
// keeps none of them.
void PassCommonFields() {
  const EntityRecord& entity = entityRecord;
  const int16_t version = drawingReader.header.VersionIndex;
  const uint8_t flags = entity.entityFlags;
  size_t size = 0;
  if (flags & 0x01) size += 1;
  if (flags & 0x02) size += version == kVersionAC1009 ? 2 : 1;
  if ((flags & 0x04) && !(version >= kVersionAC1006 && HasZMarker(entity.entityType))) size += 8;
  if (flags & 0x08) size += 8;
  SkipTaken(size);
  if (version >= kVersionAC1006 && (flags & 0x20)) {
    const uint8_t count = TakeByte();
    if (count <= 8) SkipTaken(count);
  }
  if (version == kVersionAC1009 && (entity.extraFlags & 0x04)) SkipTaken(2);
  if (entity.entityType >= 1 && entity.entityType <= 11) SkipTaken(16);
}

}  // namespace

void ReadAttribTextsInPlace(std::string_view* tag, std::string_view* value) {
  FinishExtendedData();
  FetchDataPart();
  PassCommonFields();
  SkipTaken(24);  // the point and the height, as the ATTRIB decoder takes them
  *value = TakeStringInPlace(sizeof entityRecord.attribValue);
  *tag = TakeStringInPlace(sizeof entityRecord.attribTag);
}

int ReadEntityBody() {
  FinishExtendedData();
  FetchDataPart();
  TakeCommonFields();
  const int result = DecodeEntityType() ? 1 : 0;
  if (recordCursor.overrun) entityRecord.damaged = true;
  if (entityRecord.damaged) ++entityWalk.damagedCount;
  return result;
}

void SkipEntityBody() {
  EntityRecord& entity = entityRecord;
  const int64_t end = entity.recordPosition + entity.recordLength;
  // However its extended data and data part are laid out, damaged or not, ReadEntityBody
  // leaves a record that the file holds whole at the record's end: the walk goes on from there
  // alike, and the fields it would decode are never looked at by a reader that skips. A
  // record cut off by the end of the file is read as ReadEntityBody reads it, so that the
  // walk ends where it ends for the full decoder.
  if (end > DrawingFileSize() || entityWalk.eedBegun) {
    ReadEntityBody();
    return;
  }
  SeekCurrent(end);
  entity.remainingLength = 0;
}
