#pragma once
// The values of the template's attribute columns for a drawing's current insertion.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "extract/byte_runs.h"
#include "extract/drawing_context.h"
#include "template/line_plan.h"
#include "template/template.h"

/// Makes the value of every attribute column empty, with one value for each column of the
/// template, and the context's views of them (lineAttributeTexts, lineAttributesPresent) with
/// them. Costs nothing when no value was set since the last call.
void ClearAttributeValues(DrawingContext* context);

/// Forgets the columns found for tags before: for a drawing read by another template.
void ForgetColumnMemos(DrawingContext* context);

/// Gives `value` (at most 256 characters of it) to the first attribute column whose tag equals
/// `tag` without regard to the case of a to z, with the context's view of it, and sets
/// attributesFound and the column's columnMatched. Nothing when none does, or before
/// ClearAttributeValues has made the values. Both are texts without a NUL, as a terminated text
/// gives them.
void MatchAttribute(DrawingContext* context, std::string_view tag, std::string_view value);

/// FindColumnOfLikelyTag for a tag whose bytes `memo` does not hold, kept in it.
int RememberColumnOfTag(ColumnMemo* memo, const LinePlan& plan, std::string_view tag, uint64_t head,
                        uint64_t tail);

/// FindColumnOfLikelyTag, through the memo of a tag of the same bytes when there is one: it has
/// the same column.
inline int ColumnOfTag(DrawingContext* context, const LinePlan& plan, std::string_view tag) {
  const size_t length = tag.size();
  if (length > ColumnMemo::kLongestTag || length == 0) return FindColumnOfLikelyTag(plan, tag);
  const uint64_t head = TagBytes(tag.data(), std::min<size_t>(length, 8));
  const uint64_t tail = length > 8 ? TagBytes(tag.data() + length - 8, 8) : 0;
  // The memo is picked by the high bits of a product that every byte of the tag reaches.
  static_assert(std::has_single_bit(kColumnMemos));
  constexpr int kMemoBits = std::countr_zero(kColumnMemos);
  const uint64_t mix = (head ^ std::rotl(tail, 7) ^ length) * 0x9e3779b97f4a7c15u;
  ColumnMemo& memo = context->columnMemos[mix >> (64 - kMemoBits)];
  if (memo.length == length && memo.head == head && memo.tail == tail) return memo.column;
  return RememberColumnOfTag(&memo, plan, tag, head, tail);
}

namespace attribute_values_detail {

/// The column of `tag`, or one beyond every column when it has none or the values are not made.
inline size_t MatchedColumn(DrawingContext* context, std::string_view tag) {
  // No column (-1) lies beyond every column; the views are there once the values are.
  const auto column = static_cast<size_t>(ColumnOfTag(context, context->lineTemplate->plan, tag));
  return column < context->lineAttributeTexts.size() ? column : SIZE_MAX;
}

/// Gives `column` the value `view` (at most 256 characters, kept where it will stay while the
/// line is written) and notes the match.
inline void NoteMatch(DrawingContext* context, size_t column, std::string_view view) {
  context->lineAttributeTexts[column] = view;
  context->lineAttributesPresent[column] = true;
  const uint64_t bit = column < 64 ? uint64_t{1} << column : kColumnsBeyondMask;
  context->columnsSet |= bit;
  context->valuesSet = true;
  context->attributesFound = 1;
  // A column's match is noted once: one of the first 64 has its bit in columnsMatched then.
  if (column >= 64 || (context->columnsMatched & bit) == 0) {
    if (column < 64) context->columnsMatched |= bit;
    if (column < context->columnMatched.size()) context->columnMatched[column] = true;
  }
}

/// Copies `value` (at most 256 characters of it) into the column's AttributeValue and gives it
/// that.
inline void CopyMatch(DrawingContext* context, size_t column, std::string_view value) {
  AttributeValue& kept = context->attributeValues[column];
  const size_t length = std::min<size_t>(value.size(), kAttributeValueSize - 1);
  CopyBytes(kept.text, value.data(), length);
  kept.text[length] = '\0';
  kept.length = static_cast<uint16_t>(length);
  kept.present = true;
  NoteMatch(context, column, std::string_view(kept.text, length));
}

}  // namespace attribute_values_detail

/// MatchAttribute for a tag that MayBeColumnTag let pass already, as the walk's tag filter does.
inline void MatchLikelyAttribute(DrawingContext* context, std::string_view tag,
                                 std::string_view value) {
  const size_t column = attribute_values_detail::MatchedColumn(context, tag);
  if (column == SIZE_MAX) return;
  attribute_values_detail::CopyMatch(context, column, value);
}

/// MatchLikelyAttribute for a value whose bytes stay where they are until the line is written or
/// KeepAttributeValues is called: the column's view is of those bytes, and its AttributeValue is
/// not written (but for a column beyond the 64th, which takes a copy).
inline void MatchLikelyAttributeInPlace(DrawingContext* context, std::string_view tag,
                                        std::string_view value) {
  const size_t column = attribute_values_detail::MatchedColumn(context, tag);
  if (column == SIZE_MAX) return;
  if (column >= 64) {
    attribute_values_detail::CopyMatch(context, column, value);
    return;
  }
  attribute_values_detail::NoteMatch(context, column, value.substr(0, kAttributeValueSize - 1));
  context->columnsInPlace |= uint64_t{1} << column;
}

/// Copies the values that MatchLikelyAttributeInPlace left where they were into their columns'
/// AttributeValues, the views then of those: for before the bytes go.
void KeepAttributeValues(DrawingContext* context);
