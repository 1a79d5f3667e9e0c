// Matching the attributes of an insertion to the template's attribute columns.
#include "extract/attribute_values.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "extract/drawing_context.h"
#include "template/line_plan.h"
#include "template/template.h"

namespace {

// Only the terminator is written; the bytes behind it stay, so a reader must go by the length or
// the NUL.
void ClearValue(AttributeValue* value) {
  value->text[0] = '\0';
  value->length = 0;
  value->present = false;
}

}  // namespace

// The arrays are rebuilt when their size differs from the column count, zero without a template.
// Otherwise columnMatched and columnsMatched outlive the clear.
void ClearAttributeValues(DrawingContext* context) {
  const size_t columns = context->lineTemplate ? context->lineTemplate->columns.size() : 0;
  if (context->attributeValues.size() != columns || context->lineAttributeTexts.size() != columns) {
    context->attributeValues.assign(columns, AttributeValue{});
    context->columnMatched.assign(columns, false);
    context->columnsMatched = 0;
    context->columnsInPlace = 0;
    context->lineAttributeTexts.assign(columns, std::string_view());
    context->lineAttributesPresent = std::make_unique<bool[]>(columns);
    context->valuesSet = false;
    context->columnsSet = 0;
  }
  if (!context->valuesSet) return;
  AttributeValue* const values = context->attributeValues.data();
  std::string_view* const texts = context->lineAttributeTexts.data();
  bool* const present = context->lineAttributesPresent.get();
  auto clear = [&](size_t column) {
    ClearValue(&values[column]);
    texts[column] = std::string_view();
    present[column] = false;
  };
  // NoteMatch ors this mask in for column 64 and up, which have no bit of their own, so every
  // column is cleared.
  if (context->columnsSet == kColumnsBeyondMask) {
    for (size_t column = 0; column < columns; ++column) clear(column);
  } else {
    // Only the columns given a value since the last clear, one bit each.
    for (uint64_t set = context->columnsSet; set != 0; set &= set - 1)
      clear(static_cast<size_t>(std::countr_zero(set)));
  }
  // A bit left in columnsInPlace would have KeepAttributeValues copy an emptied view and mark its
  // column present again.
  context->columnsSet = 0;
  context->columnsInPlace = 0;
  context->valuesSet = false;
}

void KeepAttributeValues(DrawingContext* context) {
  for (uint64_t inPlace = context->columnsInPlace; inPlace != 0; inPlace &= inPlace - 1) {
    const auto column = static_cast<size_t>(std::countr_zero(inPlace));
    attribute_values_detail::CopyMatch(context, column, context->lineAttributeTexts[column]);
  }
  context->columnsInPlace = 0;
}

void ForgetColumnMemos(DrawingContext* context) {
  // ColumnOfTag compares the length first, so a length that no memoized tag has voids the entry,
  // whatever its other fields hold.
  for (ColumnMemo& memo : context->columnMemos) memo.length = 0xFF;
}

// Needs a lineTemplate, which is not checked here. The value is copied, so its bytes may go
// afterwards.
void MatchAttribute(DrawingContext* context, std::string_view tag, std::string_view value) {
  // Most tags are told to be no column's by their length or first character alone.
  if (!MayBeColumnTag(context->lineTemplate->plan, tag)) return;
  MatchLikelyAttribute(context, tag, value);
}

// Replaces whatever tag held this slot. A result of -1 is kept too, sparing the next search for a
// tag without a column.
int RememberColumnOfTag(ColumnMemo* memo, const LinePlan& plan, std::string_view tag, uint64_t head,
                        uint64_t tail) {
  memo->column = FindColumnOfLikelyTag(plan, tag);
  memo->length = static_cast<uint8_t>(tag.size());
  memo->head = head;
  memo->tail = tail;
  return memo->column;
}
