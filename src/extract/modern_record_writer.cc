// Writing one csv or jsonl line for a qualifying insertion.
#include "extract/modern_record_writer.h"

#include <filesystem>
#include <string_view>

#include "extract/csv_jsonl_text.h"
#include "extract/drawing_context.h"
#include "extract/name_index.h"
#include "extract/number_text.h"

namespace {

/// One field's value: a text in UTF-8, a number with its decimal places, or nothing.
struct FieldValue {
  enum class Type { kText, kNumber, kNothing } type = Type::kNothing;
  std::string text;
  double number = 0;
  int precision = 0;
};

FieldValue Text(std::string_view text, Codepage codepage) {
  FieldValue value;
  value.type = FieldValue::Type::kText;
  AppendAsUtf8(text, codepage, &value.text);
  return value;
}

FieldValue Number(double number, int precision) {
  FieldValue value;
  value.type = FieldValue::Type::kNumber;
  value.number = number;
  value.precision = precision;
  return value;
}

/// The name with table position `index` in `list`, or "" when there is none.
std::string_view NameAt(DrawingContext* context, const NameIndexList* list, int32_t index) {
  LookupName(list, index, context->nameLookupBuffer);
  return context->nameLookupBuffer;
}

/// The value of a field of kinds 0 to 15 and 17.
FieldValue BlockFieldValue(DrawingContext* context, const TemplateField& field, Codepage codepage) {
  const InsertSnapshot& insert = context->insertSnapshot;
  const int precision = field.precision;
  switch (field.kind) {
    case kFieldDwgName:
      return Text(context->extractDrawingName, Codepage::kUtf8);
    case kFieldPath:
      return Text(context->drawingPath, Codepage::kUtf8);
    case kFieldName:
      return Text(NameAt(context, &context->blockNames, insert.blockIndex), codepage);
    case kFieldLayer:
      return Text(NameAt(context, &context->layerNames, insert.layerIndex), codepage);
    case kFieldHandle:
      return Text(insert.handleText, Codepage::kUtf8);
    case kFieldX:
      return Number(insert.insertPoint.x, precision);
    case kFieldY:
      return Number(insert.insertPoint.y, precision);
    case kFieldZ:
      return Number(insert.insertPoint.z, precision);
    case kFieldOrient:
      return Number(insert.rotation, precision);
    case kFieldXScale:
      return Number(insert.scale.x, precision);
    case kFieldYScale:
      return Number(insert.scale.y, precision);
    case kFieldZScale:
      return Number(insert.scale.z, precision);
    case kFieldXExtrude:
      return Number(insert.extrusion.x, precision);
    case kFieldYExtrude:
      return Number(insert.extrusion.y, precision);
    case kFieldZExtrude:
      return Number(insert.extrusion.z, precision);
    default:
      return FieldValue{};  // LEVEL and NUMBER have no value
  }
}

FieldValue AttributeFieldValue(const AttributeField& column, const char* value, Codepage codepage) {
  if (column.valueType == kValueNumeric) return Number(AttributeNumber(value), column.precision);
  return Text(value, codepage);
}

void AppendCsvValue(const FieldValue& value, std::string* line) {
  if (value.type == FieldValue::Type::kText) AppendCsvText(value.text, line);
  if (value.type == FieldValue::Type::kNumber) {
    AppendNumberText(value.number, value.precision, line);
  }
}

void AppendJsonValue(const FieldValue& value, std::string* line) {
  if (value.type == FieldValue::Type::kText) {
    AppendJsonString(value.text, line);
  } else if (value.type == FieldValue::Type::kNumber) {
    AppendJsonNumber(value.number, value.precision, line);
  } else {
    line->append("null");
  }
}

}  // namespace

void ChooseJsonKeys(ModernLineForm* form) {
  form->fieldKeyed.assign(form->fieldNames.size(), true);
  for (size_t field = 0; field < form->fieldNames.size(); ++field) {
    for (size_t earlier = 0; earlier < field; ++earlier) {
      if (form->fieldNames[earlier] == form->fieldNames[field]) form->fieldKeyed[field] = false;
    }
  }
}

std::string CsvHeader(const ModernLineForm& form) {
  std::string header(kUtf8ByteOrderMark);
  for (size_t field = 0; field < form.fieldNames.size(); ++field) {
    if (field > 0) header.push_back(',');
    std::string name;
    AppendAsUtf8(form.fieldNames[field], form.codepage, &name);
    AppendCsvText(name, &header);
  }
  header.append(kCsvLineEnd);
  return header;
}

std::string HostDrawingName(const std::string& hostPath) {
  constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
  const size_t slash = hostPath.find_last_of(kSeparator == '/' ? "/" : "/\\");
  std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

void WriteModernRecord(DrawingContext* context, const std::vector<TemplateField>& fields,
                       const ModernLineForm& form) {
  std::string& line = context->extractBytes;
  size_t column = 0;
  if (form.jsonLines) line.push_back('{');
  bool keyWritten = false;
  for (size_t index = 0; index < fields.size(); ++index) {
    const TemplateField& field = fields[index];
    FieldValue value;
    if (field.kind == kFieldAttribute) {
      if (column >= attributeFields.size()) continue;
      value = AttributeFieldValue(attributeFields[column], context->attributeValues[column].text,
                                  form.codepage);
      ++column;
    } else {
      value = BlockFieldValue(context, field, form.codepage);
    }
    if (!form.jsonLines) {
      if (index > 0) line.push_back(',');
      AppendCsvValue(value, &line);
      continue;
    }
    if (!form.fieldKeyed[index]) continue;
    if (keyWritten) line.push_back(',');
    std::string key;
    AppendAsUtf8(form.fieldNames[index], form.codepage, &key);
    AppendJsonString(key, &line);
    line.push_back(':');
    AppendJsonValue(value, &line);
    keyWritten = true;
  }
  line.append(form.jsonLines ? std::string_view("}\n") : kCsvLineEnd);
}
