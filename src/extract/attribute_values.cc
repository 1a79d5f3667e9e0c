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
    value.present = false;
  }
  context->valuesSet = false;
}

void MatchAttribute(DrawingContext* context, std::string_view tag, std::string_view value) {
  // One look at the tag finds the first column that has it.
  const int found = FindColumn(context->lineTemplate->plan, tag);
  if (found < 0 || static_cast<size_t>(found) >= context->attributeValues.size()) return;
  AttributeValue& column = context->attributeValues[static_cast<size_t>(found)];
  column.present = true;
  char* text = column.text;
  const size_t length = std::min<size_t>(value.size(), kAttributeValueSize - 1);
  std::memcpy(text, value.data(), length);
  text[length] = '\0';
  context->valuesSet = true;
  context->attributesFound = 1;
  if (static_cast<size_t>(found) < context->columnMatched.size())
    context->columnMatched[static_cast<size_t>(found)] = true;
}
