/*
 * Turns an in-memory Drawing into the bytes of a drawing file, little-endian throughout: the
 * header, the entities, the tables and blocks section, then the extras. Jumps and the header hold
 * file positions, so BuildDrawing first measures the records into a DrawingLayout and only then
 * encodes them. The DrawingFileWriter functions stream entities to disk instead, called as Begin,
 * Append, Finish, and write the header last over reserved space. The Put, Eed, Make and Add
 * helpers fill entities by appending, so their call order sets the byte order.
 */
#include "drawing_writer/drawing_writer.h"

#include <algorithm>
#include <cstring>

namespace {

// Shifting writes the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void Append16(Bytes* out, uint16_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

void Append32(Bytes* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AppendDouble(Bytes* out, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void Store16(Bytes* out, size_t offset, uint16_t value) {
  (*out)[offset] = static_cast<uint8_t>(value);
  (*out)[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void Store32(Bytes* out, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*out)[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Types whose entityFlags bit 2 says "no z stored" in AC1006 and AC1009 drawings.
bool IsZMarkerType(uint8_t type) { return type == 1 || type == 2 || type == 21 || type == 22; }

uint16_t EffectiveExtent(const Drawing& drawing) {
  uint16_t extent = drawing.headerExtent.value_or(DefaultHeaderExtent(drawing.version));
  // For version 3 the default of 158 becomes 160, and EncodeHeader stores that. An override below
  // 160 is raised here too, yet the header still carries the override as given.
  if (drawing.version == 3 && extent < 160) extent = 160;
  return extent;
}

// Where handlesEnabled lies, by version; 0 when the version has none.
size_t HandlesOffset(int16_t version, uint16_t extent) {
  if (version == 3) return 1260;
  if (version == 4) return extent <= 80 ? 1258 : 1260;
  return 0;
}

int16_t DefaultRecordSize(int16_t version, bool blockTable) {
  if (version == 1) return 38;
  if (version == 4) return blockTable ? 45 : 41;
  return 37;
}

Bytes EncodeTable(const Drawing& drawing, const WriterTable& table, bool blockTable) {
  // The cast to uint16_t keeps a negative override from turning into a huge size_t: -1 gives
  // 65535-byte records.
  size_t size = static_cast<uint16_t>(
      table.recordSize.value_or(DefaultRecordSize(drawing.version, blockTable)));
  Bytes out;
  for (const WriterTableRecord& record : table.records) {
    // The buffer first holds flags, name and rest in full, then is cut to the record size. At size
    // 37 with no rest, that is 1 flag byte, 32 name bytes and 4 zeros; a size below 33 cuts the
    // name.
    Bytes one(std::max<size_t>(size, 33 + record.rest.size()), 0);
    one[0] = record.flags;
    std::memcpy(one.data() + 1, record.name.data(), std::min<size_t>(record.name.size(), 32));
    std::copy(record.rest.begin(), record.rest.end(), one.begin() + 33);
    one.resize(size);
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

// Gives a record's size before addresses are known. Only jumps read the layout, and theirs is a
// fixed 8 bytes plus padding, so null yields the final size for the others. A recordLength
// override changes the stored length, not this result.
size_t EncodedSize(const Drawing& drawing, const WriterEntity& entity) {
  if (entity.type == 18) return 8 + entity.jumpPadding;
  return EncodeEntity(drawing, entity, nullptr).size();
}

// Resolves a jump by record index, so the layout's positions must be filled beforehand. A raw
// address wins outright, and an index past the list means the end of its section. Main targets are
// absolute file offsets; extras targets are relative to extrasStart with the top bit set: position
// 2040 with extrasStart 2000 gives 0x80000028.
int32_t JumpAddress(const WriterEntity& entity, const DrawingLayout& layout) {
  const JumpTarget& target = entity.jump;
  if (target.rawAddress) return *target.rawAddress;
  const std::vector<int64_t>& positions =
      target.toExtras ? layout.extrasPositions : layout.entityPositions;
  int64_t end = target.toExtras ? layout.fileSize : layout.entitiesEnd;
  int64_t position = target.entityIndex < positions.size() ? positions[target.entityIndex] : end;
  if (!target.toExtras) return static_cast<int32_t>(position);
  return static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(position - layout.extrasStart));
}

// The header with every address of `layout` (and the drawing's overrides) filled in.
Bytes EncodeHeader(const Drawing& drawing, const DrawingLayout& layout) {
  uint16_t extent = EffectiveExtent(drawing);
  // Must be as long as the space left in front of the entities, hence the same HeaderSize and
  // EffectiveExtent pair as there.
  Bytes header(HeaderSize(drawing.version, extent), 0);
  std::string version = drawing.versionString.value_or(VersionString(drawing.version));
  std::memcpy(header.data(), version.data(), std::min<size_t>(version.size(), 6));
  Store16(&header, 17, drawing.headerExtent.value_or(extent));
  int32_t blocksSize = static_cast<int32_t>(layout.extrasStart - layout.blocksStart);
  // Overrides change just the stored fields; the sections stay where the layout put them, so a
  // header can disagree with its file.
  const int32_t sections[6] = {
      drawing.entitiesStart.value_or(static_cast<int32_t>(layout.entitiesStart)),
      drawing.entitiesEnd.value_or(static_cast<int32_t>(layout.entitiesEnd)),
      drawing.blocksStart.value_or(static_cast<int32_t>(layout.blocksStart)),
      drawing.blocksSize.value_or(blocksSize),
      drawing.extrasStart.value_or(static_cast<int32_t>(layout.extrasStart)),
      drawing.extrasSize.value_or(static_cast<int32_t>(layout.fileSize - layout.extrasStart)),
  };
  for (int i = 0; i < 6; ++i) Store32(&header, 20 + 4 * i, static_cast<uint32_t>(sections[i]));
  const WriterTable* tables[2] = {&drawing.blocks, &drawing.layers};
  const int64_t addresses[2] = {layout.blockTableAddress, layout.layerTableAddress};
  for (int i = 0; i < 2; ++i) {
    const WriterTable& table = *tables[i];
    // A table descriptor takes 10 bytes, with record size, count and address at +0, +2 and +6.
    // Blocks start at 44, right after the six 4-byte section fields from 20, and layers at 54.
    size_t at = 44 + 10 * i;
    Store16(&header, at,
            static_cast<uint16_t>(
                table.recordSize.value_or(DefaultRecordSize(drawing.version, i == 0))));
    Store32(&header, at + 2,
            static_cast<uint32_t>(
                table.recordCount.value_or(static_cast<int32_t>(table.records.size()))));
    Store32(&header, at + 6,
            static_cast<uint32_t>(table.tableAddress.value_or(static_cast<int32_t>(addresses[i]))));
  }
  if (size_t at = HandlesOffset(drawing.version, extent); at != 0)
    Store16(&header, at, static_cast<uint16_t>(drawing.handlesEnabled));
  // AC1009's code page lies right after the UCS table's descriptor: at 0x3F9, two bytes earlier
  // in a header whose group C is short.
  if (drawing.version == 4)
    Store16(&header, extent <= 80 ? 0x3F7 : 0x3F9, static_cast<uint16_t>(drawing.codePage));
  return header;
}

// Header placement, tables and extras behind the entities section ending at `entitiesEnd`:
// fills `layout` and returns the bytes from entitiesEnd to the end of the file.
Bytes EncodeTail(const Drawing& drawing, DrawingLayout* layout) {
  // Each address is base plus the tail's length just before that part is appended, so recording
  // and appending must alternate in this order.
  Bytes tail = drawing.afterEntities;
  int64_t base = layout->entitiesEnd;
  layout->blockTableAddress = base + static_cast<int64_t>(tail.size());
  Bytes blocks = EncodeTable(drawing, drawing.blocks, true);
  tail.insert(tail.end(), blocks.begin(), blocks.end());
  layout->layerTableAddress = base + static_cast<int64_t>(tail.size());
  Bytes layers = EncodeTable(drawing, drawing.layers, false);
  tail.insert(tail.end(), layers.begin(), layers.end());
  layout->blocksStart = base + static_cast<int64_t>(tail.size());
  tail.insert(tail.end(), drawing.blocksSection.begin(), drawing.blocksSection.end());
  layout->extrasStart = base + static_cast<int64_t>(tail.size());
  int64_t position = layout->extrasStart;
  layout->extrasPositions.clear();
  // All extras are measured before one is encoded: a jump may point forward to a later record or
  // to the end, and JumpAddress needs the full position list and fileSize.
  for (const WriterEntity& entity : drawing.extras) {
    layout->extrasPositions.push_back(position);
    position += static_cast<int64_t>(EncodedSize(drawing, entity));
  }
  layout->fileSize = position;
  for (const WriterEntity& entity : drawing.extras) {
    Bytes record = EncodeEntity(drawing, entity, layout);
    tail.insert(tail.end(), record.begin(), record.end());
  }
  return tail;
}

// Patches run in order, so a later one wins where they overlap. One reaching past the end grows
// the file with zeros: 4 bytes at offset 10 of an 8-byte file make 14, with bytes 8 and 9 zero.
// Truncation comes last and only shortens.
void ApplyPatches(const Drawing& drawing, Bytes* file) {
  for (const auto& [offset, bytes] : drawing.patches) {
    if (offset + bytes.size() > file->size()) file->resize(offset + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), file->begin() + static_cast<long>(offset));
  }
  if (drawing.truncateTo && *drawing.truncateTo < file->size()) file->resize(*drawing.truncateTo);
}

// Starts an extended data item with its code byte and hands back the buffer for the value.
// Creating the optional already affects the output, because EncodeEntity writes the flag and
// length whenever it is set.
Bytes& ExtendedData(WriterEntity* entity, uint8_t code) {
  if (!entity->extendedData) entity->extendedData.emplace();
  entity->extendedData->push_back(code);
  return *entity->extendedData;
}

// Only turns bits on; false leaves a bit set earlier untouched.
void SetBit(WriterEntity* entity, uint16_t mask, bool set) {
  if (set) entity->optionFlags |= mask;
}

}  // namespace

const char* VersionString(int16_t version) {
  static const char* const kNames[5] = {"AC1002", "AC1003", "AC1004", "AC1006", "AC1009"};
  return version >= 0 && version < 5 ? kNames[version] : "AC0000";
}

// Header sizes, as the table of group starts gives them for each version.
int64_t HeaderSize(int16_t version, uint16_t headerExtent) {
  // The extent picks the form where a version has more than one. For version 4 the default of 205
  // gives 1727, while 204 gives 1725. Versions outside 0 to 4 fall back to 879.
  switch (version) {
    case 0:
      return headerExtent > 104 ? 929 : 879;
    case 1:
      return 981;
    case 2:
      return headerExtent > 80 ? 1007 : 1005;
    case 3:
      return 1310;
    case 4:
      if (headerExtent <= 80) return 1711;
      if (headerExtent < 160) return 1713;
      return headerExtent <= 204 ? 1725 : 1727;
  }
  return 879;
}

uint16_t DefaultHeaderExtent(int16_t version) {
  static const uint16_t kExtents[5] = {80, 122, 129, 158, 205};
  return version >= 0 && version < 5 ? kExtents[version] : 80;
}

// Encodes one record, with the entity's optionals and the version deciding which fields appear.
// typeByte, entityFlags, recordLength and extendedDataLength replace stored values only, so an
// overridden flag byte neither adds nor drops fields. With a null layout a jump's address is
// written as 0.
Bytes EncodeEntity(const Drawing& drawing, const WriterEntity& entity,
                   const DrawingLayout* layout) {
  const int16_t version = drawing.version;
  Bytes out;
  out.push_back(
      entity.typeByte.value_or(static_cast<uint8_t>(entity.type | (entity.erased ? 0x80 : 0))));
  if (entity.type == 18) {
    out.push_back(entity.entityFlags.value_or(0));
    Append16(&out, entity.recordLength.value_or(static_cast<uint16_t>(8 + entity.jumpPadding)));
    Append32(&out, static_cast<uint32_t>(layout ? JumpAddress(entity, *layout) : 0));
    out.resize(out.size() + entity.jumpPadding, 0);
    return out;
  }
  // For these types bit 0x04 means that z is absent, so it can't also announce an elevation; one
  // that is set is left out.
  const bool zMarker = version >= 3 && IsZMarkerType(entity.type);
  const bool storeElevation = entity.elevation.has_value() && !zMarker;
  const bool storeHandle = entity.handle.has_value() && version >= 3;
  const bool storeExtraWord = entity.extraWord.has_value() && version == 4;
  uint8_t extraFlags = static_cast<uint8_t>((entity.extendedData ? 0x02 : 0) |
                                            (storeExtraWord ? 0x04 : 0) | entity.extraFlagBits);
  // extraFlagsByte can force this byte out even when it is zero; bit 0x40 of the main flags
  // announces it.
  const bool storeExtraFlags = extraFlags != 0 || entity.extraFlagsByte;
  uint8_t flags = static_cast<uint8_t>(
      (entity.color ? 0x01 : 0) | (entity.linetypeIndex ? 0x02 : 0) |
      (storeElevation || (zMarker && entity.noZ) ? 0x04 : 0) | (entity.thickness ? 0x08 : 0) |
      (storeHandle ? 0x20 : 0) | (storeExtraFlags ? 0x40 : 0) | (entity.attribsFollow ? 0x80 : 0));
  out.push_back(entity.entityFlags.value_or(flags));
  Append16(&out, 0);  // record length, stored below
  Append16(&out, static_cast<uint16_t>(entity.layerIndex));
  Append16(&out, entity.optionFlags);
  if (storeExtraFlags) out.push_back(extraFlags);
  if (entity.extendedData) {
    Append16(&out, entity.extendedDataLength.value_or(
                       static_cast<uint16_t>(entity.extendedData->size())));
    out.insert(out.end(), entity.extendedData->begin(), entity.extendedData->end());
  }
  if (entity.color) out.push_back(*entity.color);
  if (entity.linetypeIndex) {
    if (version == 4)
      Append16(&out, static_cast<uint16_t>(*entity.linetypeIndex));
    else
      out.push_back(static_cast<uint8_t>(*entity.linetypeIndex));
  }
  if (storeElevation) AppendDouble(&out, *entity.elevation);
  if (entity.thickness) AppendDouble(&out, *entity.thickness);
  if (storeHandle) {
    out.push_back(static_cast<uint8_t>(entity.handle->size()));
    out.insert(out.end(), entity.handle->begin(), entity.handle->end());
  }
  if (storeExtraWord) Append16(&out, static_cast<uint16_t>(*entity.extraWord));
  out.insert(out.end(), entity.body.begin(), entity.body.end());
  // The length covers the whole record from the type byte on, so it can be stored only once the
  // body is in.
  Store16(&out, 2, entity.recordLength.value_or(static_cast<uint16_t>(out.size())));
  return out;
}

// Measures first, then encodes. Jumps among the entities may point into the extras, so EncodeTail
// has to fill extrasPositions before the entities are encoded for good, and the header needs the
// same finished layout. layoutOut may be null.
Bytes BuildDrawing(const Drawing& drawing, DrawingLayout* layoutOut) {
  DrawingLayout layout;
  layout.headerEnd = HeaderSize(drawing.version, EffectiveExtent(drawing));
  layout.entitiesStart = layout.headerEnd;
  int64_t position = layout.entitiesStart;
  for (const WriterEntity& entity : drawing.entities) {
    layout.entityPositions.push_back(position);
    position += static_cast<int64_t>(EncodedSize(drawing, entity));
  }
  layout.entitiesEnd = position;
  Bytes tail = EncodeTail(drawing, &layout);
  Bytes file = EncodeHeader(drawing, layout);
  for (const WriterEntity& entity : drawing.entities) {
    Bytes record = EncodeEntity(drawing, entity, &layout);
    file.insert(file.end(), record.begin(), record.end());
  }
  file.insert(file.end(), tail.begin(), tail.end());
  ApplyPatches(drawing, &file);
  // Patches may have changed the length, so the size from EncodeTail is replaced; the other
  // positions still describe the unpatched layout.
  layout.fileSize = static_cast<int64_t>(file.size());
  if (layoutOut) *layoutOut = layout;
  return file;
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // too, since buffered bytes may fail only then.
  return std::fclose(file) == 0 && ok;
}

bool WriteDrawingFile(const std::string& path, const Drawing& drawing, DrawingLayout* layout) {
  return WriteFileBytes(path, BuildDrawing(drawing, layout));
}

namespace {

// A failed write is remembered in failed and reported by FinishDrawingFile. written advances
// regardless, so positions derived from it stay consistent.
void FlushPending(DrawingFileWriter* writer) {
  if (writer->pending.empty()) return;
  if (std::fwrite(writer->pending.data(), 1, writer->pending.size(), writer->file) !=
      writer->pending.size())
    writer->failed = true;
  writer->written += static_cast<int64_t>(writer->pending.size());
  writer->pending.clear();
}

}  // namespace

// Keeps a pointer to the drawing, which must outlive the FinishDrawingFile call. Append and Finish
// need a true result from here, because the drawing is set only then. The zeros put into pending
// hold the header's place.
bool BeginDrawingFile(DrawingFileWriter* writer, const std::string& path, const Drawing& drawing) {
  *writer = DrawingFileWriter{};
  writer->file = std::fopen(path.c_str(), "wb");
  if (!writer->file) return false;
  writer->drawing = &drawing;
  writer->pending.assign(HeaderSize(drawing.version, EffectiveExtent(drawing)), 0);
  return true;
}

void AppendDrawingEntity(DrawingFileWriter* writer, const WriterEntity& entity) {
  // The extras have no positions yet, so there is no layout to pass, and a jump appended this way
  // carries address 0.
  Bytes record = EncodeEntity(*writer->drawing, entity, nullptr);
  writer->pending.insert(writer->pending.end(), record.begin(), record.end());
  ++writer->entityCount;
  // Writes go out in batches of about 1 MiB, so the buffer doesn't grow with the number of
  // entities.
  if (writer->pending.size() >= (1u << 20)) FlushPending(writer);
}

bool FinishDrawingFile(DrawingFileWriter* writer) {
  const Drawing& drawing = *writer->drawing;
  DrawingLayout layout;
  layout.headerEnd = HeaderSize(drawing.version, EffectiveExtent(drawing));
  layout.entitiesStart = layout.headerEnd;
  // Taken before the tail joins pending, so it marks the end of the last entity.
  layout.entitiesEnd = writer->written + static_cast<int64_t>(writer->pending.size());
  Bytes tail = EncodeTail(drawing, &layout);
  writer->pending.insert(writer->pending.end(), tail.begin(), tail.end());
  FlushPending(writer);
  Bytes header = EncodeHeader(drawing, layout);
  // The header now replaces the zeros from BeginDrawingFile. version and headerExtent must not
  // change between the two calls, or its length could differ from the reserved space.
  if (std::fseek(writer->file, 0, SEEK_SET) != 0 ||
      std::fwrite(header.data(), 1, header.size(), writer->file) != header.size())
    writer->failed = true;
  if (std::fclose(writer->file) != 0) writer->failed = true;
  writer->file = nullptr;
  return !writer->failed;
}

void PutByte(WriterEntity* entity, uint8_t value) { entity->body.push_back(value); }
void PutInt16(WriterEntity* entity, int16_t value) {
  Append16(&entity->body, static_cast<uint16_t>(value));
}
void PutInt32(WriterEntity* entity, int32_t value) {
  Append32(&entity->body, static_cast<uint32_t>(value));
}
void PutDouble(WriterEntity* entity, double value) { AppendDouble(&entity->body, value); }
void PutPoint(WriterEntity* entity, double x, double y) {
  PutDouble(entity, x);
  PutDouble(entity, y);
}
void PutPoint(WriterEntity* entity, double x, double y, double z) {
  PutPoint(entity, x, y);
  PutDouble(entity, z);
}
// The length is a two-byte prefix and no terminator follows: "AB" gives 02 00 41 42.
void PutString(WriterEntity* entity, const std::string& text) {
  Append16(&entity->body, static_cast<uint16_t>(text.size()));
  entity->body.insert(entity->body.end(), text.begin(), text.end());
}

void EedString(WriterEntity* entity, const std::string& text) {
  Bytes& data = ExtendedData(entity, 0);
  data.push_back(static_cast<uint8_t>(text.size()));
  data.insert(data.end(), text.begin(), text.end());
}
void EedApplication(WriterEntity* entity, int16_t value) {
  Append16(&ExtendedData(entity, 1), static_cast<uint16_t>(value));
}
void EedControl(WriterEntity* entity, bool open) {
  ExtendedData(entity, 2).push_back(open ? 0 : 1);
}
void EedLayer(WriterEntity* entity, int16_t value) {
  Append16(&ExtendedData(entity, 3), static_cast<uint16_t>(value));
}
void EedBinary(WriterEntity* entity, const Bytes& bytes) {
  Bytes& data = ExtendedData(entity, 4);
  data.push_back(static_cast<uint8_t>(bytes.size()));
  data.insert(data.end(), bytes.begin(), bytes.end());
}
void EedHandle(WriterEntity* entity, const Bytes& eightBytes) {
  Bytes& data = ExtendedData(entity, 5);
  Bytes handle = eightBytes;
  // Shorter input gains zeros at the end and longer input is cut, so the item has a fixed size.
  handle.resize(8, 0);
  data.insert(data.end(), handle.begin(), handle.end());
}
void EedPoint(WriterEntity* entity, uint8_t code, double x, double y, double z) {
  Bytes& data = ExtendedData(entity, code);
  AppendDouble(&data, x);
  AppendDouble(&data, y);
  AppendDouble(&data, z);
}
void EedReal(WriterEntity* entity, uint8_t code, double value) {
  AppendDouble(&ExtendedData(entity, code), value);
}
void EedInt16(WriterEntity* entity, int16_t value) {
  Append16(&ExtendedData(entity, 70), static_cast<uint16_t>(value));
}
void EedInt32(WriterEntity* entity, int32_t value) {
  Append32(&ExtendedData(entity, 71), static_cast<uint32_t>(value));
}
// Adds no code byte, so the caller's bytes must bring their own to form items. Empty input still
// creates the extended data, and with it the flag and length in the record.
void EedRaw(WriterEntity* entity, const Bytes& bytes) {
  if (!entity->extendedData) entity->extendedData.emplace();
  entity->extendedData->insert(entity->extendedData->end(), bytes.begin(), bytes.end());
}

void AddBlockRecord(Drawing* drawing, const std::string& name, uint8_t flags) {
  drawing->blocks.records.push_back({flags, name, {}});
}

void AddLayerRecord(Drawing* drawing, const std::string& name, uint8_t flags) {
  drawing->layers.records.push_back({flags, name, {}});
}

// Writes the optional text fields, with m as the mask of the first. AddText passes 1 and the
// attribute functions 2, so rotation is bit 0x01 or 0x02, and each later field takes the next bit
// up. Data goes out in bit order, so the calls can't be reordered.
void PutTextOptions(WriterEntity* entity, int16_t version, uint16_t m, const TextOptions& options) {
  auto put = [&](uint16_t mask, const std::optional<double>& value) {
    SetBit(entity, mask, value.has_value());
    if (value) PutDouble(entity, *value);
  };
  auto putByte = [&](uint16_t mask, const std::optional<uint8_t>& value) {
    SetBit(entity, mask, value.has_value());
    if (value) PutByte(entity, *value);
  };
  put(m, options.rotation);
  put(m * 2, options.widthFactor);
  put(m * 4, options.obliqueAngle);
  putByte(m * 8, options.styleIndex);
  putByte(m * 16, options.generationFlags);
  putByte(m * 32, options.horizontalAlignment);
  SetBit(entity, m * 64, options.alignPoint.has_value());
  if (options.alignPoint) PutPoint(entity, options.alignPoint->first, options.alignPoint->second);
  // Extrusion needs version 3 or later, and vertical alignment version 4. Otherwise both bit and
  // data are left out, which keeps the two in step.
  if (options.extrusion && version >= 3) {
    SetBit(entity, m * 128, true);
    PutPoint(entity, options.extrusion->x, options.extrusion->y, options.extrusion->z);
  }
  if (options.verticalAlignment && version == 4) putByte(m * 256, options.verticalAlignment);
}

// The returned reference points into a vector, so adding another entity may invalidate it; finish
// filling one before adding the next.
WriterEntity& AddEntity(Drawing* drawing, uint8_t type) {
  drawing->entities.emplace_back();
  drawing->entities.back().type = type;
  return drawing->entities.back();
}

// Versions below 3 drop z, which makes the body 4 doubles, 32 bytes. From version 3 on it is 6
// doubles, 48 bytes, with z after each point's x and y.
WriterEntity MakeLine(int16_t version, Point3d from, Point3d to) {
  WriterEntity line;
  line.type = 1;
  PutPoint(&line, from.x, from.y);
  if (version >= 3) PutDouble(&line, from.z);
  PutPoint(&line, to.x, to.y);
  if (version >= 3) PutDouble(&line, to.z);
  return line;
}

WriterEntity& AddLine(Drawing* drawing, Point3d from, Point3d to) {
  drawing->entities.push_back(MakeLine(drawing->version, from, to));
  return drawing->entities.back();
}

WriterEntity& AddText(Drawing* drawing, double x, double y, double height, const std::string& text,
                      const TextOptions& options) {
  WriterEntity& entity = AddEntity(drawing, 7);
  PutPoint(&entity, x, y);
  PutDouble(&entity, height);
  PutString(&entity, text);
  PutTextOptions(&entity, drawing->version, 1, options);
  return entity;
}

WriterEntity& AddBlock(Drawing* drawing, double x, double y) {
  WriterEntity& entity = AddEntity(drawing, 12);
  PutPoint(&entity, x, y);
  return entity;
}

WriterEntity& AddEndblk(Drawing* drawing) { return AddEntity(drawing, 13); }

// attribsFollow only sets the record's flag; the caller adds the attributes and the closing
// record, as TaggedDrawing does.
WriterEntity MakeInsert(int16_t version, int16_t blockIndex, double x, double y, bool attribsFollow,
                        const InsertOptions& options) {
  WriterEntity entity;
  entity.type = 14;
  entity.attribsFollow = attribsFollow;
  PutInt16(&entity, blockIndex);
  PutPoint(&entity, x, y);
  auto put = [&](uint16_t mask, const std::optional<double>& value) {
    SetBit(&entity, mask, value.has_value());
    if (value) PutDouble(&entity, *value);
  };
  auto put16 = [&](uint16_t mask, const std::optional<int16_t>& value) {
    SetBit(&entity, mask, value.has_value());
    if (value) PutInt16(&entity, *value);
  };
  // Fields go out in bit order, which places scaleZ after rotation instead of beside the other
  // scales.
  put(0x01, options.scaleX);
  put(0x02, options.scaleY);
  put(0x04, options.rotation);
  put(0x08, options.scaleZ);
  put16(0x10, options.columnCount);
  put16(0x20, options.rowCount);
  put(0x40, options.columnSpacing);
  put(0x80, options.rowSpacing);
  if (options.extrusion && version >= 3) {
    SetBit(&entity, 0x100, true);
    PutPoint(&entity, options.extrusion->x, options.extrusion->y, options.extrusion->z);
  }
  return entity;
}

WriterEntity& AddInsert(Drawing* drawing, int16_t blockIndex, double x, double y,
                        bool attribsFollow, const InsertOptions& options) {
  drawing->entities.push_back(
      MakeInsert(drawing->version, blockIndex, x, y, attribsFollow, options));
  return drawing->entities.back();
}

WriterEntity& AddAttdef(Drawing* drawing, double x, double y, double height,
                        const std::string& defaultText, const std::string& prompt,
                        const std::string& tag, uint8_t attribFlags, const TextOptions& options) {
  WriterEntity& entity = AddEntity(drawing, 15);
  PutPoint(&entity, x, y);
  PutDouble(&entity, height);
  PutString(&entity, defaultText);
  PutString(&entity, prompt);
  PutString(&entity, tag);
  PutByte(&entity, attribFlags);
  PutTextOptions(&entity, drawing->version, 2, options);
  return entity;
}

WriterEntity MakeAttrib(int16_t version, const std::string& tag, const std::string& value, double x,
                        double y, double height, const TextOptions& options) {
  WriterEntity entity;
  entity.type = 16;
  PutPoint(&entity, x, y);
  PutDouble(&entity, height);
  // The value goes before the tag, the reverse of the parameter order.
  PutString(&entity, value);
  PutString(&entity, tag);
  PutByte(&entity, 0);
  PutTextOptions(&entity, version, 2, options);
  return entity;
}

WriterEntity& AddAttrib(Drawing* drawing, const std::string& tag, const std::string& value,
                        double x, double y, double height, const TextOptions& options) {
  drawing->entities.push_back(MakeAttrib(drawing->version, tag, value, x, y, height, options));
  return drawing->entities.back();
}

// An open sequence gets four zero bytes of body, so a record without optional fields grows from 8
// to 12 bytes.
WriterEntity MakeSeqend(bool sequenceOpen) {
  WriterEntity entity;
  entity.type = 17;
  if (sequenceOpen) PutInt32(&entity, 0);
  return entity;
}

WriterEntity& AddSeqend(Drawing* drawing, bool sequenceOpen) {
  drawing->entities.push_back(MakeSeqend(sequenceOpen));
  return drawing->entities.back();
}

// The attribute and the closing record must directly follow the insertion that announces them.
// Block index 0 is the PART record, the first one added.
Drawing TaggedDrawing(const std::string& tag, const std::string& value) {
  Drawing drawing;
  AddBlockRecord(&drawing, "PART");
  AddLayerRecord(&drawing, "0");
  AddInsert(&drawing, 0, 1.0, 2.0, true);
  AddAttrib(&drawing, tag, value);
  AddSeqend(&drawing);
  return drawing;
}

// Builds a drawing whose jumps, followed record by record, never reach an end. With length 3, the
// main list jumps to extras 3, then 2, 1 and on to the insertion at 5; its attribute and closing
// record are 6 and 7, and the jump at 8 goes back.
Drawing JumpChainDrawing(size_t length, ChainLoop loop, const std::string& tag,
                         const std::string& value) {
  Drawing drawing;
  AddBlockRecord(&drawing, "PART");
  AddLayerRecord(&drawing, "0");
  // Extras: [0] LINE, [1 .. length] the chain, [length + 1] LINE, then the insertion and the
  // jump that closes the loop.
  const size_t insertion = length + 2;
  AddLine(&drawing, {0, 0, 0}, {1, 1, 0});
  AddJump(&drawing, ToExtras(length));
  AddLine(&drawing, {2, 2, 0}, {3, 3, 0});  // reached only by the jump back
  AddJump(&drawing, ToExtras(insertion));
  drawing.extras.push_back(MakeLine(drawing.version, {4, 4, 0}, {5, 5, 0}));
  for (size_t link = 1; link <= length; ++link)
    AddJump(&drawing, ToExtras(link == 1 ? insertion : link - 1), true);
  drawing.extras.push_back(MakeLine(drawing.version, {6, 6, 0}, {7, 7, 0}));
  drawing.extras.push_back(MakeInsert(drawing.version, 0, 1.0, 2.0, true));
  drawing.extras.push_back(MakeAttrib(drawing.version, tag, value));
  drawing.extras.push_back(MakeSeqend());
  // Indexed by the enum's value, so the order must match ChainLoop. Value 0 goes to main record 2,
  // whose successor jumps to the insertion; 1 goes to extras 0, which runs on into the chain; 2
  // goes to the LINE just before the insertion.
  const JumpTarget back[] = {ToMain(2), ToExtras(0), ToExtras(insertion - 1)};
  AddJump(&drawing, back[static_cast<int>(loop)], true);
  return drawing;
}

// Bit 0x01 announces the flags byte in the body, so the two belong together; the byte is written
// even when it is 0.
WriterEntity& AddPolyline(Drawing* drawing, uint8_t polylineFlags) {
  WriterEntity& entity = AddEntity(drawing, 19);
  entity.optionFlags = 0x01;
  PutByte(&entity, polylineFlags);
  return entity;
}

WriterEntity& AddVertex(Drawing* drawing, double x, double y) {
  WriterEntity& entity = AddEntity(drawing, 20);
  PutPoint(&entity, x, y);
  return entity;
}

JumpTarget ToExtras(size_t index) { return JumpTarget{true, index, std::nullopt}; }
JumpTarget ToMain(size_t index) { return JumpTarget{false, index, std::nullopt}; }

// The target stays an index until the record is encoded, so it may name a record not added yet, as
// JumpChainDrawing does.
WriterEntity& AddJump(Drawing* drawing, JumpTarget target, bool inExtras) {
  std::vector<WriterEntity>& list = inExtras ? drawing->extras : drawing->entities;
  list.emplace_back();
  list.back().type = 18;
  list.back().jump = target;
  return list.back();
}
