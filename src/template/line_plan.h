#pragma once
// The plan of an extract line: the template turned once into one entry per output field that
// says where the field's value comes from, how wide it is and with how many decimals, for any
// line form (SDF, CDF, ...); and the attribute columns' tags made ready for finding the column
// of an attribute with one look at its tag. Kept in step with the template's two lists by the
// functions that append to them.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

/// Where a field's value comes from.
enum class FieldSource : uint8_t {
  kNothing,          // LEVEL, NUMBER, or an attribute field without a column: writes nothing
  kDrawingName,      // text: the drawing's name
  kDrawingPath,      // text: the drawing's path as it was found
  kBlockName,        // text: the insertion's block name
  kLayerName,        // text: the insertion's layer name
  kHandle,           // text: the insertion's handle
  kInsertNumber,     // number: one of the insertion's numbers, `slot` (an InsertNumber) says which
  kAttributeText,    // text: the value of the attribute column at `slot`
  kAttributeNumber,  // number: the value of the attribute column at `slot`, read as a number
};

/// The insertion's numbers.
enum InsertNumber : uint8_t {
  kInsertX,
  kInsertY,
  kInsertZ,
  kInsertOrient,
  kInsertXScale,
  kInsertYScale,
  kInsertZScale,
  kInsertXExtrude,
  kInsertYExtrude,
  kInsertZExtrude,
};

/// One field of the line.
struct PlannedField {
  FieldSource source = FieldSource::kNothing;
  uint32_t slot = 0;      // InsertNumber, or the attribute column's position
  uint16_t width = 0;     // a negative width in the template counts as 0
  uint8_t precision = 0;  // decimal places: 0 to 10, a larger precision counts as 10
};

/// One distinct attribute column tag, upper-cased, with the first column that has it.
struct ColumnTag {
  uint64_t head = 0;  // its first eight characters upper-cased, one per byte from the lowest
  uint64_t tail = 0;  // with more than eight, its last eight so; else 0
  uint64_t hash = 0;  // of the upper-cased tag, where the tag index looks for it first
  size_t length = 0;
  std::string upperCased;
  uint32_t column = 0;
};

struct LinePlan {
  std::vector<PlannedField> fields;  // in template order
  std::vector<ColumnTag> tags;       // in the order of their first columns
  // The tags by their hash: an open-addressed table of 1 + a position in `tags` (0: free), its
  // size a power of two at least twice the tags', so that a tag is found in a look or two
  // however many columns the template has.
  std::vector<uint32_t> tagIndex;
  // The lengths of the tags (255 for any longer) and their first characters upper-cased, one
  // bit each: a tag of another length or first character is no column's.
  std::array<uint64_t, 4> tagLengths{};
  std::array<uint64_t, 4> tagFirsts{};
  size_t attributeColumns = 0;           // how many attribute values a line has
  bool writesHandle = false;             // a field writes the insertion's handle
  std::vector<size_t> attributeFieldAt;  // for each attribute field, its place in `fields`
};

/// The position of the first attribute column whose tag equals `tag` without regard to the case
/// of a to z, or -1 when none has it. `tag` holds no NUL.
int FindColumn(const LinePlan& plan, std::string_view tag);

/// The bytes of `text` (at most 8 of them) as one number, one per byte from the lowest, the
/// bytes past its end zero. Reads nothing outside the text.
inline uint64_t TagBytes(const char* text, size_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    if (count >= 4) {
      uint32_t low, high;
      std::memcpy(&low, text, 4);
      std::memcpy(&high, text + count - 4, 4);  // overlaps `low` below 8 characters
      return low | uint64_t{high} << (8 * (count - 4));
    }
  }
  uint64_t bytes = 0;
  for (size_t i = 0; i < count; ++i)
    bytes |= uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
  return bytes;
}

/// `bytes` with the letters a to z made A to Z, eight at a time: a byte's high bit in `from`
/// and `beyond` says whether its low seven bits reach 'a' and pass 'z'; bytes from 0x80 up stay
/// as they are.
inline uint64_t UpperCasedTagBytes(uint64_t bytes) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighBits = 0x8080808080808080u;
  const uint64_t low = bytes & ~kHighBits;
  const uint64_t from = low + (0x80 - 'a') * kOnes;
  const uint64_t beyond = low + (0x80 - 'z' - 1) * kOnes;
  const uint64_t letters = from & ~beyond & ~bytes & kHighBits;
  return bytes ^ (letters >> 2);
}

/// A tag's first eight characters and, when it is longer, its last eight, upper-cased (as
/// ColumnTag keeps them).
struct TagEnds {
  uint64_t head;
  uint64_t tail;
};

inline TagEnds EndsOfTag(std::string_view tag) {
  const size_t length = tag.size();
  if (length <= 8) return TagEnds{UpperCasedTagBytes(TagBytes(tag.data(), length)), 0};
  return TagEnds{UpperCasedTagBytes(TagBytes(tag.data(), 8)),
                 UpperCasedTagBytes(TagBytes(tag.data() + length - 8, 8))};
}

/// Where the tag index looks for a tag first: its ends and `rest` (its length, and for a tag of
/// more than 16 characters a hash of those between the ends) mixed, the high bits of the
/// product, which every byte reaches, folded down to the low ones the index takes.
inline uint64_t TagIndexHash(const TagEnds& ends, uint64_t rest) {
  const uint64_t hash = (ends.head ^ std::rotl(ends.tail, 29) ^ rest) * 0x9e3779b97f4a7c15u;
  return hash ^ (hash >> 32);
}

/// FindColumn for a tag of more than 16 characters that MayBeColumnTag let pass.
int FindLongColumnTag(const LinePlan& plan, std::string_view tag);

/// FindColumn for a tag that MayBeColumnTag let pass: a tag of up to 16 characters is found by
/// its ends alone, which hold it whole.
inline int FindColumnOfLikelyTag(const LinePlan& plan, std::string_view tag) {
  if (tag.size() > 16) return FindLongColumnTag(plan, tag);
  if (plan.tagIndex.empty()) return -1;
  const TagEnds ends = EndsOfTag(tag);
  const size_t mask = plan.tagIndex.size() - 1;
  for (size_t slot = TagIndexHash(ends, tag.size()) & mask;; slot = (slot + 1) & mask) {
    const uint32_t taken = plan.tagIndex[slot];
    if (taken == 0) return -1;
    const ColumnTag& entry = plan.tags[taken - 1];
    if (entry.head == ends.head && entry.tail == ends.tail && entry.length == tag.size())
      return static_cast<int>(entry.column);
  }
}

/// False when `tag` is no column's by its length or its first character (FindColumn gives -1):
/// most tags of a drawing are told so without a look into the index.
inline bool MayBeColumnTag(const LinePlan& plan, std::string_view tag) {
  const size_t length = tag.size() < 255 ? tag.size() : 255;
  if ((plan.tagLengths[length >> 6] >> (length & 63) & 1) == 0) return false;
  if (tag.empty()) return true;
  char first = tag[0];
  if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
  const auto bit = static_cast<uint8_t>(first);
  return (plan.tagFirsts[bit >> 6] >> (bit & 63) & 1) != 0;
}

struct LineTemplate;

/// For the field lists of `result`: a field appended (its last), a column appended (its last).
/// May throw std::bad_alloc.
void PlanTemplateField(LineTemplate* result, int16_t kind, int16_t width, int16_t precision);
void PlanAttributeColumn(LineTemplate* result);
