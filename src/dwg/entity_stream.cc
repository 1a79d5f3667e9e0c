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

// Reads one record header. 1 when read (a jump record included), 0 for a type that ends the
// walk or a record that cannot be walked, -1 for the end marker or the end of the file.
int ReadEntityHeader() {
  EntityRecord& entity = entityRecord;
  const int64_t start = CurrentPosition();
  if (start >= DrawingFileSize()) return EndWalk(WalkEnd::kEndOfFile, start, -1);
  drawingReader.readPastEnd = false;
  const uint8_t typeByte = ReadByte();
  entityWalk.endTypeByte = typeByte;
  if (typeByte == 0xFF) return EndWalk(WalkEnd::kEndMarker, start, -1);

  entity.erased = false;
  entity.extraFlags = 0;
  entity.hasExtendedData = false;
  entity.points[0].z = 0.0;
  entity.points[1].z = 0.0;
  entity.erased = (typeByte & 0x80) != 0;
  entity.entityType = typeByte & 0x7F;
  if (EndsWalk(entity.entityType)) return EndWalk(WalkEnd::kEndingType, start, 0);

  // The flags and the record length, then the jump address or the layer and the option bits:
  // three and four bytes in one read each, as every record has them.
  unsigned char fields[4];
  ReadSmall(fields, 3);
  entity.entityFlags = fields[0];
  const uint16_t recordLength = LittleEndian16(fields + 1);
  const uint16_t headerLength =
      (entity.entityFlags & 0x40) && entity.entityType != kEntityJump ? 9 : 8;
  if (drawingReader.readPastEnd || recordLength < headerLength)
    return EndWalk(WalkEnd::kDamagedRecord, start, 0);
  // A record the walk has already met, reached again through a jump or by walking on into
  // them from below: the walk is going round a jump cycle and would deliver them again.
  const bool inExtras = drawingReader.currentStream == &drawingReader.extrasStream;
  if (WalksIntoMetRecords(start, inExtras)) return EndWalk(WalkEnd::kByteBudget, start, 0);
  // The bytes of the record that the file holds count against the file's size: a walk that
  // has met more than that is going round a jump cycle.
  const int64_t inFile = DrawingFileSize() - start;
  const int64_t walked = entityWalk.bytesWalked + (recordLength < inFile ? recordLength : inFile);
  if (walked > DrawingFileSize()) return EndWalk(WalkEnd::kByteBudget, start, 0);
  entityWalk.bytesWalked = walked;

  entity.recordPosition = start;
  entity.recordLength = recordLength;
  entity.inExtras = drawingReader.currentStream == &drawingReader.extrasStream;
  entity.damaged = false;
  if (!NoteWalked(start, recordLength, inExtras)) return EndWalk(WalkEnd::kByteBudget, start, 0);
  ReadSmall(fields, 4);
  if (entity.entityType == kEntityJump) {
    entity.jumpAddress = static_cast<int32_t>(
        LittleEndian16(fields) | static_cast<uint32_t>(LittleEndian16(fields + 2)) << 16);
    SkipBytes(recordLength - 8u);
    return 1;
  }
  entity.layerIndex = static_cast<int16_t>(LittleEndian16(fields));
  entity.optionFlags = LittleEndian16(fields + 2);
  entity.remainingLength = recordLength - 8;
  entityWalk.eedRemaining = 0;
  entityWalk.eedBegun = false;
  entityWalk.eedOverrun = false;
  if (entity.entityFlags & 0x40) {
    entity.extraFlags = ReadByte();
    --entity.remainingLength;
    entity.hasExtendedData = (entity.extraFlags & 0x02) != 0;
  }
  if (drawingReader.readPastEnd) return EndWalk(WalkEnd::kDamagedRecord, start, 0);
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

}  // namespace

int ReadEntityBody() {
  FinishExtendedData();
  FetchDataPart();
  TakeCommonFields();
  const int result = DecodeEntityType() ? 1 : 0;
  if (recordCursor.overrun) entityRecord.damaged = true;
  if (entityRecord.damaged) ++entityWalk.damagedCount;
  return result;
}
