// The template's two lists: output fields and attribute columns, kept in the order of the
// template's lines.
#include <new>

#include "template/line_plan.h"
#include "template/template.h"

int AppendTemplateField(LineTemplate* result, int16_t kind, int16_t width, int16_t precision) {
  try {
    result->fields.push_back(TemplateField{kind, precision, width});
    PlanTemplateField(result, kind, width, precision);
  } catch (const std::bad_alloc&) {
    return 5;
  }
  return 0;
}

int AppendAttributeField(LineTemplate* result, std::string_view tag, int16_t valueType,
                         int16_t width, int16_t precision) {
  // The column is made first and the copy of its tag second, so each failure has its own code.
  std::vector<AttributeField>& columns = result->columns;
  try {
    columns.emplace_back();
  } catch (const std::bad_alloc&) {
    return 5;
  }
  AttributeField& column = columns.back();
  column.width = width;
  column.valueType = valueType;
  column.precision = precision;
  try {
    column.tag = tag;
  } catch (const std::bad_alloc&) {
    columns.pop_back();
    return 6;
  }
  try {
    PlanAttributeColumn(result);
  } catch (const std::bad_alloc&) {
    return 5;
  }
  return 0;
}
