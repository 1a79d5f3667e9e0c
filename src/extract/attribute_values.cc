// Matching the attributes of an insertion to the template's attribute columns.
#include "extract/attribute_values.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "extract/drawing_context.h"
#include "template/line_plan.h"
#include "template/template.h"

namespace {

void ClearValue(AttributeValue* value) {
  value->text[0] = '\0';
  value->length = 0;
  value->present = false;
}

}  // namespace

void ClearAttributeValues(DrawingContext* context) {
  const size_t columns = context->lineTemplate ? context->lineTemplate->columns.size() : 0;
  if (context->attributeValues.size() != columns) {
    context->attributeValues.assign(columns, AttributeValue{});
    context->columnMatched.assign(columns, false);
    context->valuesSet = false;
    context->columnsSet = 0;
  }
  if (!context->valuesSet) return;
  AttributeValue* const values = context->attributeValues.data();
  if (context->columnsSet == kColumnsBeyondMask) {
    for (size_t column = 0; column < columns; ++column) ClearValue(&values[column]);
  } else {
    // Only the columns given a value since the last clear, one bit each.
    for (uint64_t set = context->columnsSet; set != 0; set &= set - 1)
      ClearValue(&values[std::countr_zero(set)]);
  }
  context->columnsSet = 0;
  context->valuesSet = false;
}

namespace {

/// FindColumnOfLikelyTag, through the memo of a tag of the same bytes when there is one: it has
/// the same column.
int ColumnOfTag(DrawingContext* context, const LinePlan& plan, std::string_view tag) {
  const size_t length = tag.size();
  if (length > ColumnMemo::kLongestTag || length == 0) return FindColumnOfLikelyTag(plan, tag);
  const uint64_t head = TagBytes(tag.data(), std::min<size_t>(length, 8));
  const uint64_t tail = length > 8 ? TagBytes(tag.data() + length - 8, 8) : 0;
  const size_t mix =
      static_cast<uint8_t>(tag.front()) * 31u + static_cast<uint8_t>(tag.back()) * 7u + length;
  ColumnMemo& memo = context->columnMemos[(mix ^ (mix >> 5)) % kColumnMemos];
  if (memo.length == length && memo.head == head && memo.tail == tail) return memo.column;
  memo.column = FindColumnOfLikelyTag(plan, tag);
  memo.length = static_cast<uint8_t>(length);
  memo.head = head;
  memo.tail = tail;
  return memo.column;
}

/// Copies `length` bytes (at most kAttributeValueSize - 1) of `from` to `to`, short ones by a
/// few overlapping moves.
inline void CopyValue(char* to, const char* from, size_t length) {
  if (length > 16 || length == 0) {
    if (length != 0) std::memcpy(to, from, length);
  } else if (length >= 8) {
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + length - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + length - 8, &tail, 8);
  } else if (length >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + length - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + length - 4, &tail, 4);
  } else {
    to[0] = from[0];
    to[length >> 1] = from[length >> 1];
    to[length - 1] = from[length - 1];
  }
}

}  // namespace

void ForgetColumnMemos(DrawingContext* context) {
  for (ColumnMemo& memo : context->columnMemos) memo.length = 0xFF;
}

void MatchAttribute(DrawingContext* context, std::string_view tag, std::string_view value) {
  // Most tags are told to be no column's by their length or first character alone.
  if (!MayBeColumnTag(context->lineTemplate->plan, tag)) return;
  MatchLikelyAttribute(context, tag, value);
}

void MatchLikelyAttribute(DrawingContext* context, std::string_view tag, std::string_view value) {
  const LinePlan& plan = context->lineTemplate->plan;
  const int found = ColumnOfTag(context, plan, tag);
  const auto column = static_cast<size_t>(found);
  if (found < 0 || column >= context->attributeValues.size()) return;
  AttributeValue& kept = context->attributeValues[column];
  const size_t length = std::min<size_t>(value.size(), kAttributeValueSize - 1);
  CopyValue(kept.text, value.data(), length);
  kept.text[length] = '\0';
  kept.length = static_cast<uint16_t>(length);
  kept.present = true;
  context->columnsSet |= column < 64 ? uint64_t{1} << column : kColumnsBeyondMask;
  context->valuesSet = true;
  context->attributesFound = 1;
  if (column < context->columnMatched.size()) context->columnMatched[column] = true;
}
