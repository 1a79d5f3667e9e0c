// Matching the attributes of an insertion to the template's attribute columns.
#include "extract/attribute_values.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "extract/drawing_context.h"
#include "template/line_plan.h"
#include "template/template.h"

void ClearAttributeValues(DrawingContext* context) {
  const size_t columns = context->lineTemplate ? context->lineTemplate->columns.size() : 0;
  if (context->attributeValues.size() != columns) {
    context->attributeValues.assign(columns, AttributeValue{});
    context->columnMatched.assign(columns, false);
    context->valuesSet = false;
  }
  if (!context->valuesSet) return;
  for (AttributeValue& value : context->attributeValues) {
    value.text[0] = '\0';
    value.length = 0;
    value.present = false;
  }
  context->valuesSet = false;
}

namespace {

/// FindColumn, through the memo of a tag like it when there is one: a tag of the same bytes has
/// the same column.
int ColumnOfTag(DrawingContext* context, std::string_view tag) {
  const LinePlan& plan = context->lineTemplate->plan;
  if (!MayBeColumnTag(plan, tag)) return -1;
  if (tag.empty() || tag.size() > ColumnMemo::kLongestTag) return FindColumn(plan, tag);
  const size_t mix =
      static_cast<uint8_t>(tag.front()) * 31u + static_cast<uint8_t>(tag.back()) * 7u + tag.size();
  ColumnMemo& memo = context->columnMemos[(mix ^ (mix >> 4)) % kColumnMemos];
  if (memo.length == tag.size() && std::memcmp(memo.tag, tag.data(), tag.size()) == 0)
    return memo.column;
  memo.column = FindColumn(plan, tag);
  memo.length = static_cast<uint8_t>(tag.size());
  std::memcpy(memo.tag, tag.data(), tag.size());
  return memo.column;
}

}  // namespace

void ForgetColumnMemos(DrawingContext* context) {
  for (ColumnMemo& memo : context->columnMemos) memo.length = 0xFF;
}

void MatchAttribute(DrawingContext* context, std::string_view tag, std::string_view value) {
  // One look at the tag finds the first column that has it.
  const int found = ColumnOfTag(context, tag);
  if (found < 0 || static_cast<size_t>(found) >= context->attributeValues.size()) return;
  AttributeValue& column = context->attributeValues[static_cast<size_t>(found)];
  column.present = true;
  char* text = column.text;
  const size_t length = std::min<size_t>(value.size(), kAttributeValueSize - 1);
  std::memcpy(text, value.data(), length);
  text[length] = '\0';
  column.length = static_cast<uint16_t>(length);
  context->valuesSet = true;
  context->attributesFound = 1;
  if (static_cast<size_t>(found) < context->columnMatched.size())
    context->columnMatched[static_cast<size_t>(found)] = true;
}
