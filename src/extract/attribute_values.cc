// Matching the attributes of an insertion to the template's attribute columns.
#include "extract/attribute_values.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/run_state.h"
#include "template/template.h"

namespace {

// Whether a column may hold a value: only MatchAttribute sets one.
bool valuesSet = false;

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

void ClearAttributeValues() {
  if (!valuesSet) return;
  for (AttributeField& column : attributeFields) column.value[0] = '\0';
  valuesSet = false;
}

void MatchAttribute(std::string_view tag, std::string_view value) {
  for (AttributeField& column : attributeFields) {
    if (!TagsMatch(column.tag, tag)) continue;
    const size_t length = std::min<size_t>(value.size(), kAttributeValueSize - 1);
    std::memcpy(column.value, value.data(), length);
    column.value[length] = '\0';
    valuesSet = true;
    extractSettings.attributesFound = 1;
    return;
  }
}
