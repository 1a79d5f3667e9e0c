// The drawing file header: the version string, the fixed part with the section addresses and
// the table descriptors, and the optional groups A to E that the version and headerExtent
// select. Values the program does not use are read in their place and dropped.
#include <cstring>

#include "dwg/drawing_reader.h"

namespace {

// When a header row is present, beyond the presence of its group.
enum class RowCondition { kAlways, kExtentAbove80, kExtentAtLeast160, kExtentAbove204 };

// What is kept of a row: nothing, or the one field the program uses.
enum class RowTarget { kNone, kHandlesEnabled, kCodePage };

struct HeaderRow {
  int count;  // values in the row
  int width;  // bytes of each value
  RowCondition when = RowCondition::kAlways;
  RowTarget keep = RowTarget::kNone;
};

constexpr int kByte = 1, kInt16 = 2, kInt32 = 4, kDouble = 8;

template <size_t N>
constexpr int RowBytes(const HeaderRow (&rows)[N]) {
  int bytes = 0;
  for (const HeaderRow& row : rows)
    if (row.when == RowCondition::kAlways) bytes += row.count * row.width;
  return bytes;
}

// The fixed part behind the five table descriptors, from offset 94 to 879.
constexpr HeaderRow kFixedPartRest[] = {
    {3, kDouble}, {1, kInt16},  {14, kDouble}, {1, kInt16},   {5, kDouble}, {3, kInt16},
    {2, kDouble}, {5, kInt16},  {3, kDouble},  {1, kInt16},   {24, kByte},  {3, kInt16},
    {4, kDouble}, {5, kInt16},  {15, kByte},   {10, kDouble}, {7, kByte},   {1, kInt16},
    {45, kByte},  {5, kDouble}, {146, kByte},  {1, kInt16},   {1, kByte},   {2, kDouble},
    {31, kByte},  {4, kByte},   {3, kInt16},   {8, kInt32},   {3, kInt16},  {14, kByte},
    {1, kDouble}, {2, kInt16},  {2, kDouble},
};
static_assert(94 + RowBytes(kFixedPartRest) == 879);

constexpr HeaderRow kGroupA[] = {{5, kInt16}, {5, kDouble}};
static_assert(RowBytes(kGroupA) == 50);

constexpr HeaderRow kGroupB[] = {{4, kByte}, {16, kByte}, {16, kByte}, {2, kDouble}};
static_assert(RowBytes(kGroupB) == 52);

constexpr HeaderRow kGroupC[] = {
    {4, kInt16}, {2, kDouble}, {1, kInt16, RowCondition::kExtentAbove80}};
static_assert(RowBytes(kGroupC) == 24);

// An unused table descriptor is one int16 (recordSize) and two int32 (recordCount,
// tableAddress).
constexpr HeaderRow kGroupD[] = {
    {1, kInt16},  // descriptor 6: the UCS table
    {2, kInt32},
    {1, kInt16, RowCondition::kAlways, RowTarget::kCodePage},  // at 10 (file offset 0x3F9)
    {16, kDouble},
    {1, kInt16},
    {1, kByte},
    {32, kByte},
    {1, kByte},
    {32, kByte},
    {4, kByte},
    {1, kDouble},
    {32, kByte},
    {1, kByte},
    {1, kInt16, RowCondition::kAlways, RowTarget::kHandlesEnabled},  // at 253
    {8, kByte},
    {5, kInt16},
    {1, kInt16},  // descriptor 7
    {2, kInt32},
    {4, kInt16},
    {1, kInt16, RowCondition::kExtentAtLeast160},  // descriptor 8
    {2, kInt32, RowCondition::kExtentAtLeast160},
    {1, kInt16, RowCondition::kExtentAtLeast160},
};
static_assert(RowBytes(kGroupD) == 291);

constexpr HeaderRow kGroupE[] = {
    {2, kInt16},  {1, kInt16},  // descriptor 9
    {2, kInt32},  {1, kInt16},   {3, kByte},   {7, kInt16},
    {160, kByte}, {10, kDouble}, {4, kInt16},  {13, kDouble},
    {1, kInt16},  // descriptor 10
    {2, kInt32},  {1, kInt16},   {2, kDouble}, {1, kInt16, RowCondition::kExtentAbove204},
    {1, kInt16},
};
static_assert(RowBytes(kGroupE) == 415);

bool RowPresent(RowCondition when, uint16_t headerExtent) {
  switch (when) {
    case RowCondition::kAlways:
      return true;
    case RowCondition::kExtentAbove80:
      return headerExtent > 80;
    case RowCondition::kExtentAtLeast160:
      return headerExtent >= 160;
    case RowCondition::kExtentAbove204:
      return headerExtent > 204;
  }
  return false;
}

template <size_t N>
void ReadRows(DrawingReader* reader, const HeaderRow (&rows)[N], DrawingHeader* header) {
  unsigned char dropped[256];
  for (const HeaderRow& row : rows) {
    if (!RowPresent(row.when, header->headerExtent)) continue;
    if (row.keep == RowTarget::kHandlesEnabled)
      header->handlesEnabled = ReadInt16(reader);
    else if (row.keep == RowTarget::kCodePage)
      header->codePage = ReadInt16(reader);
    else
      ReadBytes(reader, dropped, static_cast<size_t>(row.count) * static_cast<size_t>(row.width));
  }
}

int16_t VersionIndexOf(const char* versionString) {
  static const char* const kVersions[] = {"AC1002", "AC1003", "AC1004", "AC1006", "AC1009"};
  for (int16_t index = 0; index < 5; ++index)
    if (std::memcmp(versionString, kVersions[index], 6) == 0) return index;
  return kVersionUnknown;
}

void ReadTableDescriptor(DrawingReader* reader, TableDescriptor* table, int16_t versionIndex) {
  table->recordSize = ReadInt16(reader);
  table->recordCount = ReadInt32(reader);
  table->tableAddress = ReadInt32(reader);
  if (versionIndex < kVersionAC1004) table->recordCount &= 0xFFFF;
}

void ReadSectionValues(DrawingReader* reader, DrawingHeader* header) {
  header->entitiesStart = ReadInt32(reader);
  header->entitiesEnd = ReadInt32(reader);
  header->blocksStart = ReadInt32(reader);
  header->blocksSize = ReadInt32(reader) & 0x3FFFFFFF;
  header->extrasStart = ReadInt32(reader);
  header->extrasSize = ReadInt32(reader) & 0x3FFFFFFF;
  if (header->extrasStart == 0)
    header->extrasStart = static_cast<int32_t>(static_cast<uint32_t>(header->blocksStart) +
                                               static_cast<uint32_t>(header->blocksSize));
}

// Groups A to E, each behind the previous one that is present.
void ReadOptionalGroups(DrawingReader* reader, DrawingHeader* header) {
  const int16_t version = header->versionIndex;
  if (version > kVersionAC1002 || header->headerExtent > 104) ReadRows(reader, kGroupA, header);
  if (version >= kVersionAC1003) ReadRows(reader, kGroupB, header);
  if (version >= kVersionAC1004) ReadRows(reader, kGroupC, header);
  if (version >= kVersionAC1006) ReadRows(reader, kGroupD, header);
  if (version == kVersionAC1009) ReadRows(reader, kGroupE, header);
  // Only AC1009 records its code page there.
  if (version != kVersionAC1009) header->codePage = 0;
}

}  // namespace

const char* DrawingCodePageName(int16_t codePage) {
  // The numbering of the later versions, which AC1009 uses already; 23 and 26 are none.
  static const char* const kNames[] = {
      "cp437",     "cp850",     "cp852",     "cp855",     "cp857",     "cp860",     "cp861",
      "cp863",     "cp864",     "cp865",     "cp869",     "cp932",     nullptr,     "big5",
      "cp949",     nullptr,     "cp866",     "ANSI_1250", "ANSI_1251", "ANSI_1252", "gb2312",
      "ANSI_1253", "ANSI_1254", "ANSI_1255", "ANSI_1256", "ANSI_1257", "ANSI_874",  "ANSI_932",
      "ANSI_936",  "ANSI_949",  "ANSI_950",
  };
  constexpr int16_t kFirst = 11;
  constexpr int16_t kCount = sizeof kNames / sizeof kNames[0];
  return codePage >= kFirst && codePage < kFirst + kCount ? kNames[codePage - kFirst] : nullptr;
}

HeaderResult ReadDrawingHeader(DrawingReader* reader) {
  DrawingHeader& header = reader->header;
  header = DrawingHeader{};
  reader->currentStream = &reader->mainStream;
  SeekCurrent(reader, 0);
  if (ReadBytes(reader, header.versionString, 6) < 6) return HeaderResult::kUnknownVersion;
  header.versionIndex = VersionIndexOf(header.versionString);
  if (header.versionIndex == kVersionUnknown) return HeaderResult::kUnknownVersion;

  unsigned char lead[14];
  ReadBytes(reader, lead, sizeof lead);
  header.headerExtent = static_cast<uint16_t>(lead[11] | (lead[12] << 8));
  if (header.versionIndex == kVersionAC1006 && header.headerExtent < 160) header.headerExtent = 160;
  ReadSectionValues(reader, &header);
  ReadTableDescriptor(reader, &header.blockTable, header.versionIndex);
  ReadTableDescriptor(reader, &header.layerTable, header.versionIndex);
  TableDescriptor unused;
  for (int i = 0; i < 3; ++i) ReadTableDescriptor(reader, &unused, header.versionIndex);
  ReadRows(reader, kFixedPartRest, &header);
  ReadOptionalGroups(reader, &header);
  header.headerEnd = static_cast<int32_t>(CurrentPosition(reader));

  // A header the file does not hold whole leaves every value behind its end unknown.
  if (reader->readPastEnd) return HeaderResult::kDamaged;
  if (header.entitiesStart < 0 || header.entitiesStart > DrawingFileSize(reader))
    return HeaderResult::kDamaged;
  return HeaderResult::kRead;
}
