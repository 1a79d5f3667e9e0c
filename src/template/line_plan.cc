// The line plan, kept in step with the template's lists.
#include "template/line_plan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "base/ascii_case.h"
#include "template/template.h"

namespace {

constexpr int kMaxPrecision = 10;

/// The hash of a tag upper-cased (TagIndexHash), with FNV-1a over the characters between the
/// ends of a tag of more than 16.
uint64_t TagHash(std::string_view tag, const TagEnds& ends) {
  uint64_t middle = 0;
  for (size_t i = 8; i + 8 < tag.size(); ++i) {
    middle ^= static_cast<unsigned char>(AsciiUpperCase(tag[i]));
    middle *= 0x100000001b3u;
  }
  return TagIndexHash(ends, tag.size() ^ middle);
}

void Put(std::array<uint64_t, 4>* set, size_t bit) {
  (*set)[bit >> 6] |= uint64_t{1} << (bit & 63);
}

/// Puts the tag at `position` of plan->tags into the tag index, which has a free slot.
void IndexTag(LinePlan* plan, size_t position) {
  const size_t mask = plan->tagIndex.size() - 1;
  size_t slot = plan->tags[position].hash & mask;
  while (plan->tagIndex[slot] != 0) slot = (slot + 1) & mask;
  plan->tagIndex[slot] = static_cast<uint32_t>(position + 1);
}

/// Makes the tag index at least twice as large as the tags, putting them in again when it grows.
void GrowTagIndex(LinePlan* plan) {
  constexpr size_t kSmallestIndex = 16;
  if (plan->tagIndex.size() >= 2 * plan->tags.size() && !plan->tagIndex.empty()) return;
  size_t size = kSmallestIndex;
  while (size < 4 * plan->tags.size()) size *= 2;
  std::vector<uint32_t>(size, 0).swap(plan->tagIndex);
  for (size_t position = 0; position < plan->tags.size(); ++position) IndexTag(plan, position);
}

PlannedField Planned(FieldSource source, uint32_t slot, int16_t width, int16_t precision) {
  PlannedField field;
  field.source = source;
  field.slot = slot;
  field.width = static_cast<uint16_t>(width > 0 ? width : 0);
  field.precision = static_cast<uint8_t>(std::clamp<int>(precision, 0, kMaxPrecision));
  return field;
}

/// A block field: its kind says what it writes.
PlannedField PlanBlockField(int16_t kind, int16_t width, int16_t precision) {
  auto number = [&](InsertNumber which) {
    return Planned(FieldSource::kInsertNumber, which, width, precision);
  };
  switch (kind) {
    case kFieldDwgName:
      return Planned(FieldSource::kDrawingName, 0, width, precision);
    case kFieldPath:
      return Planned(FieldSource::kDrawingPath, 0, width, precision);
    case kFieldName:
      return Planned(FieldSource::kBlockName, 0, width, precision);
    case kFieldX:
      return number(kInsertX);
    case kFieldY:
      return number(kInsertY);
    case kFieldZ:
      return number(kInsertZ);
    case kFieldHandle:
      return Planned(FieldSource::kHandle, 0, width, precision);
    case kFieldLayer:
      return Planned(FieldSource::kLayerName, 0, width, precision);
    case kFieldOrient:
      return number(kInsertOrient);
    case kFieldXScale:
      return number(kInsertXScale);
    case kFieldYScale:
      return number(kInsertYScale);
    case kFieldZScale:
      return number(kInsertZScale);
    case kFieldXExtrude:
      return number(kInsertXExtrude);
    case kFieldYExtrude:
      return number(kInsertYExtrude);
    case kFieldZExtrude:
      return number(kInsertZExtrude);
    default:
      return Planned(FieldSource::kNothing, 0, width, precision);  // LEVEL and NUMBER
  }
}

/// An attribute field takes its column's type, width and precision.
void PlanAttributeField(const LineTemplate& read, PlannedField* field, size_t column) {
  const AttributeField& attribute = read.columns[column];
  const FieldSource source = attribute.valueType == kValueNumeric ? FieldSource::kAttributeNumber
                                                                  : FieldSource::kAttributeText;
  *field = Planned(source, static_cast<uint32_t>(column), attribute.width, attribute.precision);
}

}  // namespace

int FindColumn(const LinePlan& plan, std::string_view tag) {
  // Most tags of a drawing are no column's: their length or their first character says so.
  if (!MayBeColumnTag(plan, tag)) return -1;
  return FindColumnOfLikelyTag(plan, tag);
}

int FindLongColumnTag(const LinePlan& plan, std::string_view tag) {
  if (plan.tagIndex.empty()) return -1;
  const TagEnds ends = EndsOfTag(tag);
  const size_t mask = plan.tagIndex.size() - 1;
  for (size_t slot = TagHash(tag, ends) & mask;; slot = (slot + 1) & mask) {
    const uint32_t taken = plan.tagIndex[slot];
    if (taken == 0) return -1;
    const ColumnTag& entry = plan.tags[taken - 1];
    if (entry.head != ends.head || entry.tail != ends.tail || entry.length != tag.size()) continue;
    size_t i = 8;  // the characters between the ends
    while (i + 8 < tag.size() && AsciiUpperCase(tag[i]) == entry.upperCased[i]) ++i;
    if (i + 8 >= tag.size()) return static_cast<int>(entry.column);
  }
}

void PlanTemplateField(LineTemplate* result, int16_t kind, int16_t width, int16_t precision) {
  LinePlan& plan = result->plan;
  if (kind != kFieldAttribute) {
    plan.fields.push_back(PlanBlockField(kind, width, precision));
    if (plan.fields.back().source == FieldSource::kHandle) plan.writesHandle = true;
    return;
  }
  // The n-th attribute field stands for the n-th column, which may come later.
  const size_t column = plan.attributeFieldAt.size();
  plan.attributeFieldAt.push_back(plan.fields.size());
  plan.fields.push_back(PlannedField{});
  if (column < result->columns.size()) PlanAttributeField(*result, &plan.fields.back(), column);
}

void PlanAttributeColumn(LineTemplate* result) {
  LinePlan& plan = result->plan;
  const size_t column = result->columns.size() - 1;
  plan.attributeColumns = result->columns.size();
  if (column < plan.attributeFieldAt.size())
    PlanAttributeField(*result, &plan.fields[plan.attributeFieldAt[column]], column);
  const std::string& tag = result->columns[column].tag;
  if (FindColumn(plan, tag) >= 0) return;  // a later column with the tag never gets a value
  ColumnTag entry;
  const TagEnds ends = EndsOfTag(tag);
  entry.head = ends.head;
  entry.tail = ends.tail;
  entry.hash = TagHash(tag, ends);
  entry.length = tag.size();
  entry.upperCased.resize(tag.size());
  std::transform(tag.begin(), tag.end(), entry.upperCased.begin(), AsciiUpperCase);
  entry.column = static_cast<uint32_t>(column);
  // When memory runs out, the tag is taken whole or not at all.
  const size_t before = plan.tagIndex.size();
  plan.tags.push_back(std::move(entry));
  try {
    GrowTagIndex(&plan);
  } catch (const std::bad_alloc&) {
    plan.tags.pop_back();
    throw;
  }
  if (plan.tagIndex.size() == before) IndexTag(&plan, plan.tags.size() - 1);
  Put(&plan.tagLengths, std::min<size_t>(tag.size(), 255));
  if (!tag.empty()) Put(&plan.tagFirsts, static_cast<uint8_t>(AsciiUpperCase(tag[0])));
}
