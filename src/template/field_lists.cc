// The template's two lists: output fields and attribute columns, kept in the order of the
// template's lines.
#include <new>

#include "template/line_plan.h"
#include "template/template.h"

std::vector<TemplateField> templateFields;
std::vector<AttributeField> attributeFields;

int AppendTemplateField(int16_t kind, int16_t width, int16_t precision) {
  try {
    templateFields.push_back(TemplateField{kind, precision, width});
    PlanTemplateField(kind, width, precision);
  } catch (const std::bad_alloc&) {
    return 5;
  }
  return 0;
}

void ChangeLastTemplateFieldKind(int16_t kind) {
  templateFields.back().kind = kind;
  ReplanLastTemplateField();
}

int AppendAttributeField(std::string_view tag, int16_t valueType, int16_t width,
                         int16_t precision) {
  // The column is made first and the copy of its tag second, so each failure has its own code.
  try {
    attributeFields.emplace_back();
  } catch (const std::bad_alloc&) {
    return 5;
  }
  AttributeField& column = attributeFields.back();
  column.width = width;
  column.valueType = valueType;
  column.precision = precision;
  try {
    column.tag = tag;
  } catch (const std::bad_alloc&) {
    attributeFields.pop_back();
    return 6;
  }
  try {
    PlanAttributeColumn();
  } catch (const std::bad_alloc&) {
    return 5;
  }
  return 0;
}

void FreeTemplateFields() {
  std::vector<TemplateField>().swap(templateFields);
  ForgetPlannedFields();
}

void FreeAttributeFields() {
  std::vector<AttributeField>().swap(attributeFields);
  ForgetPlannedColumns();
}
