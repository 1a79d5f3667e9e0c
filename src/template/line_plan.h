#pragma once
// The plan of an extract line: the template turned once into one entry per output field that
// says where the field's value comes from, how wide it is and with how many decimals, for any
// line form (SDF, CDF, ...); and the attribute columns' tags made ready for finding the column
// of an attribute with one look at its tag. Kept in step with the template's two lists by the
// functions that append to them.
#include <array>
#include <cstddef>
#include <cstdint>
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
  std::vector<size_t> attributeFieldAt;  // for each attribute field, its place in `fields`
};

/// The position of the first attribute column whose tag equals `tag` without regard to the case
/// of a to z, or -1 when none has it. `tag` holds no NUL.
int FindColumn(const LinePlan& plan, std::string_view tag);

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
