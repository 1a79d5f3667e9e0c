// Matching the attributes of an insertion to the template's attribute columns.
#include "extract/attribute_values.h"

#include <cstring>

#include "base/run_state.h"
#include "template/template.h"

namespace {

// Whether a column may hold a value: only MatchAttribute sets one.
bool valuesSet = false;

char UpperCaseLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/// Whether `tag` equals `columnTag` without regard to the case of a to z.
bool TagsMatch(const std::string& columnTag, const char* tag) {
  const size_t length = columnTag.size();
  for (size_t i = 0; i < length; ++i) {
    if (tag[i] == '\0' || UpperCaseLetter(tag[i]) != UpperCaseLetter(columnTag[i])) return false;
  }
  return tag[length] == '\0';
}

}  // namespace

void ClearAttributeValues() {
  if (!valuesSet) return;
  for (AttributeField& column : attributeFields) column.value[0] = '\0';
  valuesSet = false;
}

void MatchAttribute(const char* tag, const char* value) {
  for (AttributeField& column : attributeFields) {
    if (!TagsMatch(column.tag, tag)) continue;
    const size_t length = strnlen(value, kAttributeValueSize - 1);
    std::memcpy(column.value, value, length);
    column.value[length] = '\0';
    valuesSet = true;
    extractSettings.attributesFound = 1;
    return;
  }
}
