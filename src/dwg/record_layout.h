#pragma once
// The layout of an entity record, as tables: the bytes of the record header and its flag bits,
// and for each entity type the fields of its data part (the common fields, then the type's own)
// in file order, each with the condition under which it is stored and where it goes in
// EntityRecord. The decoder takes the fields by these tables, the drawing pass passes over them
// by the same tables, and dwgdump names the types and says what was taken from them.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "dwg/entity_stream.h"
#include "dwg/record_cursor.h"

struct DrawingReader;

// The drawing versions (DrawingHeader::versionIndex).
inline constexpr int16_t kVersionAC1002 = 0;
inline constexpr int16_t kVersionAC1003 = 1;
inline constexpr int16_t kVersionAC1004 = 2;
inline constexpr int16_t kVersionAC1006 = 3;
inline constexpr int16_t kVersionAC1009 = 4;
inline constexpr int16_t kVersionUnknown = -1;

// The record header: its bytes from the record's first one.
inline constexpr size_t kHeaderTypeAt = 0;         // the type byte
inline constexpr size_t kHeaderFlagsAt = 1;        // entityFlags
inline constexpr size_t kHeaderLengthAt = 2;       // the record length, 16 bits
inline constexpr size_t kHeaderLayerAt = 4;        // layerIndex, 16 bits
inline constexpr size_t kHeaderJumpAddressAt = 4;  // a jump record's address, 32 bits
inline constexpr size_t kHeaderOptionsAt = 6;      // optionFlags, 16 bits
inline constexpr size_t kHeaderExtraFlagsAt = 8;   // extraFlags, when entityFlags says so
inline constexpr size_t kHeaderBytes = 9;          // the longest header

// The type byte.
inline constexpr uint8_t kTypeByteErased = 0x80;  // the entity is erased
inline constexpr uint8_t kTypeMask = 0x7F;        // the entity type
inline constexpr uint8_t kEndMarker = 0xFF;       // the end of the entities

// Bits of entityFlags.
inline constexpr uint8_t kEntityFlagColor = 0x01;       // color is stored
inline constexpr uint8_t kEntityFlagLinetype = 0x02;    // linetypeIndex is stored
inline constexpr uint8_t kEntityFlagElevation = 0x04;   // elevation is stored; for the types with
                                                        // the z marker from AC1006 on: no z stored
inline constexpr uint8_t kEntityFlagThickness = 0x08;   // thickness is stored
inline constexpr uint8_t kEntityFlagHandle = 0x20;      // a handle is stored (from AC1006 on)
inline constexpr uint8_t kEntityFlagExtraFlags = 0x40;  // the extraFlags byte follows
inline constexpr uint8_t kEntityFlagAttribsFollow = 0x80;  // INSERT: attributes follow it

// Bits of extraFlags.
inline constexpr uint8_t kExtraFlagExtendedData = 0x02;  // extended data follows the header
inline constexpr uint8_t kExtraFlagExtraWord = 0x04;     // extraWord is stored (AC1009)

// A jump record's address.
inline constexpr uint32_t kJumpIntoExtras = 0x80000000u;  // the target is in the extras area
inline constexpr uint32_t kJumpTargetMask = 0x03FFFFFF;   // the target's position

/// The length of a jump record's header: type, flags, length and the address.
inline constexpr uint16_t kJumpHeaderLength = 8;

/// The length of a record header whose flags byte is `entityFlags` (not a jump record).
constexpr uint16_t HeaderLength(uint8_t entityFlags) {
  return (entityFlags & kEntityFlagExtraFlags) ? 9 : 8;
}

/// Whether a record header of these two bytes is that of an insertion, not erased, whose
/// attributes follow.
constexpr bool IsInsertWithAttributes(uint8_t typeByte, uint8_t entityFlags) {
  return typeByte == kEntityInsert && (entityFlags & kEntityFlagAttribsFollow) != 0;
}

/// The types that end the walk where a record was due (0, 5, 6, 10 and above 24), for every
/// type (bits 0 to 6 of the type byte).
inline constexpr auto kEndingTypes = [] {
  std::array<bool, 128> table{};
  for (int type = 0; type < 128; ++type)
    table[type] = type == 0 || type == 5 || type == 6 || type == 10 || type > 24;
  return table;
}();

/// Whether a type byte's type ends the walk.
constexpr bool EndsWalk(uint8_t typeByte) { return kEndingTypes[typeByte & kTypeMask]; }

/// How a field is stored, and what it is kept in.
enum class StoredForm : uint8_t {
  kByte,         // one unsigned byte into a uint8_t
  kByteAsInt16,  // one unsigned byte into an int16_t
  kColor,        // one unsigned byte into an int16_t, 0 kept as -1
  kInt16,        // a 16-bit word into an int16_t
  kDouble,       // a double
  kPoint2,       // two doubles into x and y of a point
  kPoint3,       // three doubles into x, y and z of a point
  kString,       // a 16-bit length and the text, into a char field of `size` bytes
  kHandle,       // a count byte and up to eight bytes into the handle
  kSkip,         // `size` bytes not kept
};

/// One field of a record layout: stored when the drawing's version lies in [fromVersion,
/// toVersion], the option bits optionsSet are all set and optionsClear all clear, the entity flag
/// bits likewise, the extraFlags bits extraFlagsSet all set and, for a row that asks for it, a
/// sequence is open. When it is taken, the flag at `markAt` is set, or the count there raised.
struct LayoutRow {
  StoredForm kind = StoredForm::kSkip;
  uint16_t at = 0;    // the field's offset in EntityRecord
  uint16_t size = 0;  // the field's size (kSkip: the bytes passed)
  int16_t fromVersion = kVersionAC1002;
  int16_t toVersion = kVersionAC1009;
  uint16_t optionsSet = 0;
  uint16_t optionsClear = 0;
  uint8_t entityFlagsSet = 0;
  uint8_t entityFlagsClear = 0;
  uint8_t extraFlagsSet = 0;
  bool whileSequenceOpen = false;
  enum Mark : uint8_t { kNoMark, kSetsFlag, kCounts } mark = kNoMark;
  uint16_t markAt = 0;

  constexpr LayoutRow From(int16_t version) const {
    LayoutRow row = *this;
    row.fromVersion = version;
    return row;
  }
  constexpr LayoutRow UpTo(int16_t version) const {
    LayoutRow row = *this;
    row.toVersion = version;
    return row;
  }
  constexpr LayoutRow Only(int16_t version) const { return From(version).UpTo(version); }
  constexpr LayoutRow Option(uint16_t bits) const {
    LayoutRow row = *this;
    row.optionsSet |= bits;
    return row;
  }
  constexpr LayoutRow OptionClear(uint16_t bits) const {
    LayoutRow row = *this;
    row.optionsClear |= bits;
    return row;
  }
  constexpr LayoutRow Flag(uint8_t bits) const {
    LayoutRow row = *this;
    row.entityFlagsSet |= bits;
    return row;
  }
  constexpr LayoutRow FlagClear(uint8_t bits) const {
    LayoutRow row = *this;
    row.entityFlagsClear |= bits;
    return row;
  }
  constexpr LayoutRow ExtraFlag(uint8_t bits) const {
    LayoutRow row = *this;
    row.extraFlagsSet |= bits;
    return row;
  }
  constexpr LayoutRow WhileSequenceOpen() const {
    LayoutRow row = *this;
    row.whileSequenceOpen = true;
    return row;
  }
  /// The row sets the bool at `flagAt` when it is taken.
  constexpr LayoutRow Marks(uint16_t flagAt) const {
    LayoutRow row = *this;
    row.mark = kSetsFlag;
    row.markAt = flagAt;
    return row;
  }
  /// The row adds one to the int16_t at `countAt` when it is taken.
  constexpr LayoutRow Counts(uint16_t countAt) const {
    LayoutRow row = *this;
    row.mark = kCounts;
    row.markAt = countAt;
    return row;
  }
};

/// The bytes of the stored form of a field of fixed size; 0 for a field of variable size.
constexpr size_t StoredSize(const LayoutRow& row) {
  switch (row.kind) {
    case StoredForm::kByte:
    case StoredForm::kByteAsInt16:
    case StoredForm::kColor:
      return 1;
    case StoredForm::kInt16:
      return 2;
    case StoredForm::kDouble:
      return 8;
    case StoredForm::kPoint2:
      return 16;
    case StoredForm::kPoint3:
      return 24;
    case StoredForm::kSkip:
      return row.size;
    case StoredForm::kString:
    case StoredForm::kHandle:
      return 0;
  }
  return 0;
}

/// Whether a row's kind fits the field it names: the bytes it keeps fit the field.
constexpr bool KindFitsField(const LayoutRow& row) {
  switch (row.kind) {
    case StoredForm::kByte:
      return row.size == 1;
    case StoredForm::kByteAsInt16:
    case StoredForm::kColor:
    case StoredForm::kInt16:
      return row.size == 2;
    case StoredForm::kDouble:
      return row.size == 8;
    case StoredForm::kPoint2:
      return row.size == 16 || row.size == 24;
    case StoredForm::kPoint3:
      return row.size == 24;
    case StoredForm::kString:
      return row.size >= 1;
    case StoredForm::kHandle:
      return row.size == 8;
    case StoredForm::kSkip:
      return true;
  }
  return false;
}

// A field of EntityRecord as a row's destination: its offset and size.
#define TAGSIFT_FIELD(member)                            \
  static_cast<uint16_t>(offsetof(EntityRecord, member)), \
      static_cast<uint16_t>(sizeof(EntityRecord::member))

/// A row taking `kind` into `member` of EntityRecord, always stored; the modifiers of LayoutRow
/// add its conditions.
#define TAGSIFT_TAKE(kind, member) (LayoutRow{StoredForm::kind, TAGSIFT_FIELD(member)})

/// A row of `count` bytes not kept.
constexpr LayoutRow Passed(uint16_t count) { return LayoutRow{StoredForm::kSkip, 0, count}; }

/// The offset of a field, for Marks and Counts.
#define TAGSIFT_AT(member) static_cast<uint16_t>(offsetof(EntityRecord, member))

/// A table of rows.
template <typename... Row>
constexpr std::array<LayoutRow, sizeof...(Row)> Rows(Row... rows) {
  return {rows...};
}

/// The rows of several tables one after another.
template <size_t... N>
constexpr auto JoinRows(const std::array<LayoutRow, N>&... tables) {
  std::array<LayoutRow, (N + ... + 0)> rows{};
  size_t next = 0;
  ((std::copy(tables.begin(), tables.end(), rows.begin() + next), next += N), ...);
  return rows;
}

/// The common fields, which every type's layout begins with. `zMarker`: the type's
/// kEntityFlagElevation says from AC1006 on that no z is stored (LINE, POINT, 3DLINE, 3DFACE),
/// so no elevation is stored then.
constexpr std::array<LayoutRow, 7> CommonRows(bool zMarker) {
  return {
      TAGSIFT_TAKE(kColor, color).Flag(kEntityFlagColor),
      TAGSIFT_TAKE(kByteAsInt16, linetypeIndex).Flag(kEntityFlagLinetype).UpTo(kVersionAC1006),
      TAGSIFT_TAKE(kInt16, linetypeIndex).Flag(kEntityFlagLinetype).Only(kVersionAC1009),
      TAGSIFT_TAKE(kDouble, elevation)
          .Flag(kEntityFlagElevation)
          .UpTo(zMarker ? kVersionAC1004 : kVersionAC1009),
      TAGSIFT_TAKE(kDouble, thickness).Flag(kEntityFlagThickness),
      TAGSIFT_TAKE(kHandle, handle).Flag(kEntityFlagHandle).From(kVersionAC1006),
      TAGSIFT_TAKE(kInt16, extraWord).ExtraFlag(kExtraFlagExtraWord).Only(kVersionAC1009),
  };
}

/// How many rows of a type's layout are the common fields.
inline constexpr size_t kCommonRowCount = CommonRows(false).size();

/// What decides which rows of a layout are stored in one record.
struct RecordFacts {
  int16_t version = kVersionAC1002;
  uint16_t optionFlags = 0;
  uint8_t entityFlags = 0;
  uint8_t extraFlags = 0;
  bool sequenceOpen = false;
};

/// Whether `row` is stored in a record of these facts.
constexpr bool RowStored(const LayoutRow& row, const RecordFacts& facts) {
  // A test that a row's values make true for every record is left out, so that a row known
  // when the code is built costs only its own tests.
  return (row.fromVersion == kVersionAC1002 || facts.version >= row.fromVersion) &&
         (row.toVersion == kVersionAC1009 || facts.version <= row.toVersion) &&
         (facts.optionFlags & row.optionsSet) == row.optionsSet &&
         (facts.optionFlags & row.optionsClear) == 0 &&
         (facts.entityFlags & row.entityFlagsSet) == row.entityFlagsSet &&
         (facts.entityFlags & row.entityFlagsClear) == 0 &&
         (facts.extraFlags & row.extraFlagsSet) == row.extraFlagsSet &&
         (!row.whileSequenceOpen || facts.sequenceOpen);
}

/// Whether `row` is stored in every record, whatever its version and bits.
constexpr bool StoredAlways(const LayoutRow& row) {
  return row.fromVersion == kVersionAC1002 && row.toVersion == kVersionAC1009 &&
         row.optionsSet == 0 && row.optionsClear == 0 && row.entityFlagsSet == 0 &&
         row.entityFlagsClear == 0 && row.extraFlagsSet == 0 && !row.whileSequenceOpen;
}

/// The layout of one entity type: its name, its rows (the common fields first), the versions
/// in which its own fields are stored (outside them only the common fields are), and its
/// decoder, which takes the common fields and then, in those versions, the type's own by the
/// rows, with the defaults of the fields that may be absent and what follows from those taken.
struct TypeLayout {
  const char* name = "";
  const LayoutRow* rows = nullptr;  // nullptr: the type has no layout and no decoder
  size_t rowCount = 0;
  int16_t fromVersion = kVersionAC1002;
  int16_t toVersion = kVersionAC1009;
  // Takes the common fields, and the type's own when `ownFields` (the drawing's version lies
  // in the type's versions).
  void (*decode)(DrawingReader* reader, bool ownFields) = nullptr;
};

/// The layout of each entity type, indexed by type (0 to 24); beyond 24 none.
const TypeLayout& LayoutOfType(uint8_t type);

/// The type's name ("LINE", "INSERT", "JUMP", ...), or "" for a type without one.
const char* EntityTypeName(uint8_t type);

/// Whether the type's own fields are stored in drawings of `version`.
bool TypeFieldsStored(uint8_t type, int16_t version);

/// Whether a record of `type` with these facts stores the field at offset `at` of EntityRecord
/// (in any row of its layout).
bool LayoutStoresField(uint8_t type, const RecordFacts& facts, uint16_t at);

// ---- Taking and passing the rows of a layout, row by row, each row's test folded in.

namespace layout_detail {

template <typename T>
inline T& FieldAt(EntityRecord* entity, uint16_t at) {
  return *reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(entity) + at);
}

inline void TakeHandleField(RecordCursor* cursor, EntityRecord* entity) {
  const uint8_t count = TakeByte(cursor);
  entity->handleLength = count;
  for (uint8_t& byte : entity->handle) byte = 0;
  if (count > 8) return;
  for (int i = 8 - count; i < 8; ++i) entity->handle[i] = TakeByte(cursor);
}

template <LayoutRow kRow>
inline void TakeRow(RecordCursor* cursor, EntityRecord* entity, const RecordFacts& facts) {
  static_assert(KindFitsField(kRow), "a layout row's kind does not fit its field");
  if (!RowStored(kRow, facts)) return;
  if constexpr (kRow.kind == StoredForm::kByte) {
    FieldAt<uint8_t>(entity, kRow.at) = TakeByte(cursor);
  } else if constexpr (kRow.kind == StoredForm::kByteAsInt16) {
    FieldAt<int16_t>(entity, kRow.at) = TakeByte(cursor);
  } else if constexpr (kRow.kind == StoredForm::kColor) {
    const int16_t color = TakeByte(cursor);
    FieldAt<int16_t>(entity, kRow.at) = color == 0 ? int16_t{-1} : color;
  } else if constexpr (kRow.kind == StoredForm::kInt16) {
    FieldAt<int16_t>(entity, kRow.at) = TakeInt16(cursor);
  } else if constexpr (kRow.kind == StoredForm::kDouble) {
    FieldAt<double>(entity, kRow.at) = TakeDouble(cursor);
  } else if constexpr (kRow.kind == StoredForm::kPoint2) {
    FieldAt<double>(entity, kRow.at) = TakeDouble(cursor);
    FieldAt<double>(entity, kRow.at + 8) = TakeDouble(cursor);
  } else if constexpr (kRow.kind == StoredForm::kPoint3) {
    FieldAt<double>(entity, kRow.at) = TakeDouble(cursor);
    FieldAt<double>(entity, kRow.at + 8) = TakeDouble(cursor);
    FieldAt<double>(entity, kRow.at + 16) = TakeDouble(cursor);
  } else if constexpr (kRow.kind == StoredForm::kString) {
    TakeString(cursor, &FieldAt<char>(entity, kRow.at), kRow.size);
  } else if constexpr (kRow.kind == StoredForm::kHandle) {
    TakeHandleField(cursor, entity);
  } else {
    SkipTaken(cursor, kRow.size);
  }
  if constexpr (kRow.mark == LayoutRow::kSetsFlag) FieldAt<bool>(entity, kRow.markAt) = true;
  if constexpr (kRow.mark == LayoutRow::kCounts) ++FieldAt<int16_t>(entity, kRow.markAt);
}

template <const auto& kRows, size_t... I>
inline void TakeRows([[maybe_unused]] RecordCursor* cursor, [[maybe_unused]] EntityRecord* entity,
                     [[maybe_unused]] const RecordFacts& facts, std::index_sequence<I...>) {
  (TakeRow<kRows[I]>(cursor, entity, facts), ...);
}

// Passing rows: the sizes of the fixed fields stored one after another are added up and passed
// at once, before a field of variable size and at the end.
template <LayoutRow kRow>
inline void PassRow(RecordCursor* cursor, const RecordFacts& facts, size_t* pending) {
  if (!RowStored(kRow, facts)) return;
  if constexpr (kRow.kind == StoredForm::kString) {
    SkipTaken(cursor, *pending);
    *pending = 0;
    SkipTaken(cursor, static_cast<uint16_t>(TakeInt16(cursor)));
  } else if constexpr (kRow.kind == StoredForm::kHandle) {
    SkipTaken(cursor, *pending);
    *pending = 0;
    const uint8_t count = TakeByte(cursor);
    if (count <= 8) SkipTaken(cursor, count);
  } else {
    *pending += StoredSize(kRow);
  }
}

template <const auto& kRows, size_t... I>
inline void PassRows(RecordCursor* cursor, [[maybe_unused]] const RecordFacts& facts,
                     std::index_sequence<I...>) {
  size_t pending = 0;
  (PassRow<kRows[I]>(cursor, facts, &pending), ...);
  SkipTaken(cursor, pending);
}

}  // namespace layout_detail

/// Takes the rows of `kRows` stored in a record of `facts` from the cursor into `entity`.
template <const auto& kRows, size_t kFirst = 0, size_t kEnd = kRows.size()>
inline void TakeLayoutRows(RecordCursor* cursor, EntityRecord* entity, const RecordFacts& facts) {
  [&]<size_t... I>(std::index_sequence<I...>) {
    layout_detail::TakeRows<kRows>(cursor, entity, facts, std::index_sequence<(kFirst + I)...>{});
  }
  (std::make_index_sequence<kEnd - kFirst>{});
}

/// Moves the cursor over the first `kCount` rows of `kRows` stored in a record of `facts`, as
/// TakeLayoutRows takes them, and keeps none of them.
template <const auto& kRows, size_t kCount>
inline void PassLayoutRows(RecordCursor* cursor, const RecordFacts& facts) {
  layout_detail::PassRows<kRows>(cursor, facts, std::make_index_sequence<kCount>{});
}

/// The position in `kRows` of the first row that takes the field at `at`.
template <size_t N>
constexpr size_t RowOfField(const std::array<LayoutRow, N>& rows, uint16_t at) {
  for (size_t i = 0; i < N; ++i)
    if (rows[i].kind != StoredForm::kSkip && rows[i].at == at) return i;
  return N;
}
