// Writing one csv or jsonl line for a qualifying insertion.
#include "extract/modern_record_writer.h"

#include <algorithm>
#include <array>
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

namespace {

/// What a byte asks of a csv field or a JSON string: kHigh from 0x80 up (the code page turns
/// it into other bytes), kCsvQuoted for the quote and the line ends, kJsonEscaped for the quote,
/// the backslash and the control characters.
enum : uint8_t { kHigh = 1, kCsvQuoted = 2, kJsonEscaped = 4 };

constexpr auto kByteNeeds = [] {
  std::array<uint8_t, 256> needs{};
  for (int byte = 0; byte < 0x20; ++byte) needs[byte] = kJsonEscaped;
  for (int byte = 0x80; byte < 0x100; ++byte) needs[byte] = kHigh;
  needs['"'] = kCsvQuoted | kJsonEscaped;
  needs['\\'] = kJsonEscaped;
  needs['\r'] = needs['\n'] = kCsvQuoted | kJsonEscaped;
  return needs;
}();

/// The needs of the bytes of `text`, together; kCsvQuoted for the csv delimiter too.
uint8_t NeedsOf(std::string_view text, char delimiter) {
  uint8_t needs = 0;
  bool delimited = false;
  for (char c : text) {
    needs |= kByteNeeds[static_cast<uint8_t>(c)];
    delimited |= c == delimiter;
  }
  return delimited ? needs | kCsvQuoted : needs;
}

/// Appends `bytes` at the end of `out`.
void Put(OutputBytes* out, std::string_view bytes) {
  if (!bytes.empty()) std::memcpy(MakeRoom(out, bytes.size()), bytes.data(), bytes.size());
  out->size += bytes.size();
}

void PutChar(OutputBytes* out, char c) {
  *MakeRoom(out, 1) = c;
  ++out->size;
}

/// A text of the drawing (in `codepage`) or of the host (kUtf8) as a csv field or a JSON
/// string. A text of bytes below 0x80 is the same in UTF-8 and goes straight into `out`, as
/// it is, quoted or with an apostrophe before it when it needs no escaping; any other takes the
/// general way through a converted copy.
void PutText(OutputBytes* out, std::string_view text, Codepage codepage,
             const ModernLineForm& form) {
  const uint8_t needs = NeedsOf(text, form.delimiter);
  if (form.jsonLines && (needs & (kHigh | kJsonEscaped)) == 0) {
    char* at = MakeRoom(out, text.size() + 2);
    *at = '"';
    if (!text.empty()) std::memcpy(at + 1, text.data(), text.size());
    at[text.size() + 1] = '"';
    out->size += text.size() + 2;
    return;
  }
  if (!form.jsonLines && (needs & (kHigh | kCsvQuoted)) == 0) {
    if (form.escapeFormulas && MayRunAsFormula(text)) PutChar(out, '\'');
    Put(out, text);
    return;
  }
  std::string utf8, field;
  AppendAsUtf8(text, codepage, &utf8);
  if (form.jsonLines) {
    AppendJsonString(utf8, &field);
  } else {
    AppendCsvTextEscapingFormulas(utf8, form.escapeFormulas, &field, form.delimiter);
  }
  Put(out, field);
}

/// A number with the digits of its decimal places; in jsonl an infinity or NaN is null.
void PutNumber(OutputBytes* out, double number, int precision, const ModernLineForm& form) {
  if (form.jsonLines && !std::isfinite(number)) {
    Put(out, "null");
    return;
  }
  char* at = MakeRoom(out, kNumberTextSize);
  out->size += FixedFormatterFor(std::clamp(precision, 0, 10))(number, at);
}

/// A field with no value: an empty csv field, JSON null.
void PutNothing(OutputBytes* out, const ModernLineForm& form) {
  if (form.jsonLines) Put(out, "null");
}

/// The value of one planned field, written straight into `out`: the bytes ValueOf's value
/// gives on a csv or jsonl line.
void PutValue(OutputBytes* out, const PlannedField& field, const LineValues& values,
              Codepage codepage, const ModernLineForm& form) {
  switch (field.source) {
    case FieldSource::kDrawingName:
      return PutText(out, values.drawingName, Codepage::kUtf8, form);
    case FieldSource::kDrawingPath:
      if (kHostSeparator != '/') {
        return PutText(out, WithHostSeparator(values.drawingPath), Codepage::kUtf8, form);
      }
      return PutText(out, values.drawingPath, Codepage::kUtf8, form);
    case FieldSource::kBlockName:
      return PutText(out, values.blockName, codepage, form);
    case FieldSource::kLayerName:
      return PutText(out, values.layerName, codepage, form);
    case FieldSource::kHandle:
      return PutText(out, values.handle, Codepage::kUtf8, form);
    case FieldSource::kInsertNumber:
      return PutNumber(out, InsertNumberValue(*values.insert, field.slot), field.precision, form);
    case FieldSource::kAttributeText:
      if (!Carried(values, field.slot)) break;
      return PutText(out, values.attributes[field.slot], codepage, form);
    case FieldSource::kAttributeNumber:
      if (!Carried(values, field.slot) || IsBlankValue(values.attributes[field.slot])) break;
      return PutNumber(out, AttributeNumber(values.attributes[field.slot]), field.precision, form);
    case FieldSource::kNothing:
      break;
  }
  PutNothing(out, form);
}

}  // namespace

void PrepareModernLineParts(const LinePlan& plan, const ModernLineForm& form,
                            ModernLineParts* parts) {
  if (parts->form == &form && parts->plan == &plan) return;
  parts->form = nullptr;
  parts->fields.clear();
  parts->before.clear();
  parts->beforeEnds.clear();
  // A field beyond the names (none in a run's form) ends the line, as AppendModernLine has it.
  const size_t count = std::min(plan.fields.size(), form.fieldNames.size());
  OutputBytes bytes;
  bool first = true;
  for (size_t index = 0; index < count; ++index) {
    if (!Shown(form, index)) continue;
    if (form.jsonLines && first) PutChar(&bytes, '{');
    if (!first) PutChar(&bytes, form.jsonLines ? ',' : form.delimiter);
    first = false;
    if (form.jsonLines) {
      PutText(&bytes, form.fieldNames[index], form.codepage, form);
      PutChar(&bytes, ':');
    }
    parts->fields.push_back(static_cast<uint32_t>(index));
    parts->beforeEnds.push_back(static_cast<uint32_t>(bytes.size));
  }
  parts->before.assign(bytes.data.get(), bytes.size);
  parts->lineEnd = form.jsonLines ? (first ? "{}\n" : "}\n") : std::string(kCsvLineEnd);
  parts->form = &form;
  parts->plan = &plan;
}

void WriteModernLine(const ModernLineParts& parts, Codepage codepage, const LineValues& values,
                     OutputBytes* out) {
  const ModernLineForm& form = *parts.form;
  const std::vector<PlannedField>& fields = parts.plan->fields;
  const char* before = parts.before.data();
  uint32_t from = 0;
  for (size_t written = 0; written < parts.fields.size(); ++written) {
    const uint32_t to = parts.beforeEnds[written];
    Put(out, std::string_view(before + from, to - from));
    from = to;
    PutValue(out, fields[parts.fields[written]], values, codepage, form);
  }
  Put(out, parts.lineEnd);
}

void WriteModernLine(const LinePlan& plan, const ModernLineForm& form, Codepage codepage,
                     const LineValues& values, OutputBytes* out) {
  if (form.cells) {
    std::vector<FieldValue> fields;
    fields.reserve(plan.fields.size());
    for (size_t index = 0; index < plan.fields.size(); ++index) {
      if (Shown(form, index)) fields.push_back(ValueOf(plan.fields[index], values, codepage));
    }
    std::string line;
    AppendCellLine(fields, &line);
    Put(out, line);
    return;
  }
  ModernLineParts parts;
  PrepareModernLineParts(plan, form, &parts);
  WriteModernLine(parts, codepage, values, out);
}
