// Matching the attributes of an insertion to the template's attribute columns.
#include "extract/attribute_values.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "extract/drawing_context.h"
#include "template/template.h"

namespace {

char UpperCaseLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/// Whether `tag` equals `columnTag` without regard to the case of a to z.
bool TagsMatch(const std::string& columnTag, std::string_view tag) {
  const size_t length = columnTag.size();
  if (tag.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (UpperCaseLetter(tag[i]) != UpperCaseLetter(columnTag[i])) return false;
  }
  return true;
}

}  // namespace

void ClearAttributeValues(DrawingContext* context) {
  if (context->attributeValues.size() != attributeFields.size()) {
    context->attributeValues.assign(attributeFields.size(), AttributeValue{});
    context->columnMatched.assign(attributeFields.size(), false);
    context->valuesSet = false;
  }
  if (!context->valuesSet) return;
  for (AttributeValue& value : context->attributeValues) value.text[0] = '\0';
  context->valuesSet = false;
}

void MatchAttribute(DrawingContext* context, std::string_view tag, std::string_view value) {
  const size_t count = std::min(attributeFields.size(), context->attributeValues.size());
  for (size_t column = 0; column < count; ++column) {
    if (!TagsMatch(attributeFields[column].tag, tag)) continue;
    char* text = context->attributeValues[column].text;
    const size_t length = std::min<size_t>(value.size(), kAttributeValueSize - 1);
    std::memcpy(text, value.data(), length);
    text[length] = '\0';
    context->valuesSet = true;
    context->attributesFound = 1;
    if (column < context->columnMatched.size()) context->columnMatched[column] = true;
    return;
  }
}
