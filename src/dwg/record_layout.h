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
