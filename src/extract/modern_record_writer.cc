// Writing one csv or jsonl line for a qualifying insertion.
#include "extract/modern_record_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "dwg/drawing_reader.h"
#include "extract/csv_jsonl_text.h"
#include "extract/number_text.h"

namespace {

/// One field's value: a text in UTF-8, a number with the digits of its decimal places, or
/// nothing.
struct FieldValue {
  ModernCellType type = ModernCellType::kNothing;
  std::string text;
  double number = 0;
};

FieldValue Text(std::string_view text, Codepage codepage) {
  FieldValue value;
  value.type = ModernCellType::kText;
  AppendAsUtf8(text, codepage, &value.text);
  return value;
}

FieldValue Number(double number, int precision) {
  FieldValue value;
  value.type = ModernCellType::kNumber;
  value.number = number;
  AppendNumberText(number, precision, &value.text);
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
void AppendCsvValue(const ModernCell& value, const ModernLineForm& form, std::string* line) {
  if (value.type == ModernCellType::kText) {
    AppendCsvTextEscapingFormulas(value.text, form.escapeFormulas, line, form.delimiter);
  }
  if (value.type == ModernCellType::kNumber) line->append(value.text);
}

void AppendJsonValue(const ModernCell& value, std::string* line) {
  if (value.type == ModernCellType::kText) {
    AppendJsonString(value.text, line);
  } else if (value.type == ModernCellType::kNumber && std::isfinite(value.number)) {
    line->append(value.text);  // the digits AppendJsonNumber gives
  } else {
    line->append("null");  // nothing, or a number JSON has none for
  }
}

/// The cells form of a line: the number of cells, then per cell its type, the length of its
/// text, the text and, for a number, the double's bytes.
template <typename T>
void AppendRaw(T value, std::string* bytes) {
  bytes->append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
bool TakeRaw(std::string_view* bytes, T* value) {
  if (bytes->size() < sizeof *value) return false;
  std::memcpy(value, bytes->data(), sizeof *value);
  bytes->remove_prefix(sizeof *value);
  return true;
}

void AppendCellLine(const std::vector<FieldValue>& values, std::string* line) {
  AppendRaw(static_cast<uint32_t>(values.size()), line);
  for (const FieldValue& value : values) {
    AppendRaw(static_cast<uint8_t>(value.type), line);
    AppendRaw(static_cast<uint32_t>(value.text.size()), line);
    line->append(value.text);
    if (value.type == ModernCellType::kNumber) AppendRaw(value.number, line);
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

void AppendModernLine(const ModernLineForm& form, const ModernCell* cells, size_t count,
                      std::string* line) {
  if (form.jsonLines) line->push_back('{');
  size_t cell = 0;
  for (size_t index = 0; index < form.fieldNames.size() && cell < count; ++index) {
    if (!Shown(form, index)) continue;
    if (cell > 0) line->push_back(form.jsonLines ? ',' : form.delimiter);
    if (!form.jsonLines) {
      AppendCsvValue(cells[cell++], form, line);
      continue;
    }
    std::string key;
    AppendAsUtf8(form.fieldNames[index], form.codepage, &key);
    AppendJsonString(key, line);
    line->push_back(':');
    AppendJsonValue(cells[cell++], line);
  }
  line->append(form.jsonLines ? std::string_view("}\n") : kCsvLineEnd);
}

bool TakeCellLine(std::string_view* bytes, std::vector<ModernCell>* cells) {
  std::string_view rest = *bytes;
  uint32_t count = 0;
  if (!TakeRaw(&rest, &count)) return false;
  cells->assign(count, ModernCell{});
  for (ModernCell& cell : *cells) {
    uint8_t type = 0;
    uint32_t length = 0;
    if (!TakeRaw(&rest, &type) || !TakeRaw(&rest, &length) || rest.size() < length) return false;
    cell.type = static_cast<ModernCellType>(type);
    cell.text = rest.substr(0, length);
    rest.remove_prefix(length);
    if (cell.type == ModernCellType::kNumber && !TakeRaw(&rest, &cell.number)) return false;
  }
  *bytes = rest;
  return true;
}

void WriteModernLine(const LinePlan& plan, const ModernLineForm& form, Codepage codepage,
                     const LineValues& values, OutputBytes* out) {
  std::vector<FieldValue> fields;
  fields.reserve(plan.fields.size());
  for (size_t index = 0; index < plan.fields.size(); ++index) {
    if (Shown(form, index)) fields.push_back(ValueOf(plan.fields[index], values, codepage));
  }
  std::string line;
  if (form.cells) {
    AppendCellLine(fields, &line);
  } else {
    std::vector<ModernCell> cells(fields.size());
    for (size_t index = 0; index < fields.size(); ++index) {
      cells[index] = {fields[index].type, fields[index].text, fields[index].number};
    }
    AppendModernLine(form, cells.data(), cells.size(), &line);
  }
  std::memcpy(MakeRoom(out, line.size()), line.data(), line.size());
  out->size += line.size();
}
