// Writing one csv or jsonl line for a qualifying insertion.
#include "extract/modern_record_writer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "dwg/drawing_reader.h"
#include "extract/csv_jsonl_text.h"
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

constexpr char kHostSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

/// `path` with one separator, the host's: on Windows "\" in place of each "/".
std::string WithHostSeparator(std::string_view path) {
  std::string text(path);
  if (kHostSeparator != '/') std::replace(text.begin(), text.end(), '/', kHostSeparator);
  return text;
}

/// Whether the insertion carries an attribute for the column at `slot`.
bool Carried(const LineValues& values, uint16_t slot) {
  return values.present == nullptr || values.present[slot];
}

/// The value of one planned field. Host names are UTF-8 already (checked); the drawing's own
/// texts go through the code page.
FieldValue ValueOf(const PlannedField& field, const LineValues& values, Codepage codepage) {
  switch (field.source) {
    case FieldSource::kDrawingName:
      return Text(values.drawingName, Codepage::kUtf8);
    case FieldSource::kDrawingPath:
      return Text(WithHostSeparator(values.drawingPath), Codepage::kUtf8);
    case FieldSource::kBlockName:
      return Text(values.blockName, codepage);
    case FieldSource::kLayerName:
      return Text(values.layerName, codepage);
    case FieldSource::kHandle:
      return Text(values.handle, Codepage::kUtf8);
    case FieldSource::kInsertNumber:
      return Number(InsertNumberValue(*values.insert, field.slot), field.precision);
    case FieldSource::kAttributeText:
      if (!Carried(values, field.slot)) break;
      return Text(values.attributes[field.slot], codepage);
    case FieldSource::kAttributeNumber:
      if (!Carried(values, field.slot) || IsBlankValue(values.attributes[field.slot])) break;
      return Number(AttributeNumber(values.attributes[field.slot]), field.precision);
    case FieldSource::kNothing:
      break;
  }
  // LEVEL and NUMBER have no value, nor an attribute not carried, nor a blank in an N column.
  return FieldValue{};
}

/// A text or a number as one csv field; a number is never taken for a formula.
void AppendCsvValue(const FieldValue& value, const ModernLineForm& form, std::string* line) {
  if (value.type == FieldValue::Type::kText) {
    AppendCsvTextEscapingFormulas(value.text, form.escapeFormulas, line, form.delimiter);
  }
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

/// Whether the field at `index` is written.
bool Shown(const ModernLineForm& form, size_t index) {
  return index >= form.fieldShown.size() || form.fieldShown[index];
}

}  // namespace

std::string CsvHeader(const ModernLineForm& form) {
  std::string header;
  bool first = true;
  for (size_t field = 0; field < form.fieldNames.size(); ++field) {
    if (!Shown(form, field)) continue;
    if (!first) header.push_back(form.delimiter);
    first = false;
    std::string name;
    AppendAsUtf8(form.fieldNames[field], form.codepage, &name);
    AppendCsvText(name, &header, form.delimiter);
  }
  header.append(kCsvLineEnd);
  return header;
}

std::string HostDrawingName(const std::string& hostPath) {
  const size_t slash = hostPath.find_last_of(kHostSeparator == '/' ? "/" : "/\\");
  std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

Codepage DrawingCodepageOf(const ModernLineForm& form, int16_t recorded) {
  return DrawingTextCodepage(form.drawingsOwnCodepage, form.codepage,
                             DrawingCodePageName(recorded));
}

void WriteModernLine(const LinePlan& plan, const ModernLineForm& form, Codepage codepage,
                     const LineValues& values, OutputBytes* out) {
  std::string line;
  if (form.jsonLines) line.push_back('{');
  bool memberWritten = false;
  for (size_t index = 0; index < plan.fields.size(); ++index) {
    if (!Shown(form, index)) continue;
    const FieldValue value = ValueOf(plan.fields[index], values, codepage);
    if (memberWritten) line.push_back(form.jsonLines ? ',' : form.delimiter);
    memberWritten = true;
    if (!form.jsonLines) {
      AppendCsvValue(value, form, &line);
      continue;
    }
    std::string key;
    if (index < form.fieldNames.size()) AppendAsUtf8(form.fieldNames[index], form.codepage, &key);
    AppendJsonString(key, &line);
    line.push_back(':');
    AppendJsonValue(value, &line);
  }
  line.append(form.jsonLines ? std::string_view("}\n") : kCsvLineEnd);
  std::memcpy(MakeRoom(out, line.size()), line.data(), line.size());
  out->size += line.size();
}
