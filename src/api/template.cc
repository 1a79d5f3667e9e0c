// Reading a template from text, as the modern command line reads a template file.
#include <new>
#include <string>
#include <utility>

#include "api/parts.h"
#include "dos/file_stream.h"
#include "template/modern_template.h"

namespace tagsift {

namespace {

/// The type, decimals and kind of the template's field at `index`.
Column ColumnOf(const Template::Parts& parts, size_t index) {
  // `index` must be valid in three parallel lists: the planned fields, the template fields and the
  // field names.
  Column column;
  const PlannedField& planned = parts.lines.plan.fields[index];
  const bool number = planned.source == FieldSource::kInsertNumber ||
                      planned.source == FieldSource::kAttributeNumber;
  column.type = number ? ColumnType::kNumber : ColumnType::kText;
  // A text column has precision 0 whatever the plan holds, so readers of the column need not look
  // at the type first.
  column.precision = number ? planned.precision : 0;
  const TemplateField& field = parts.lines.fields[index];
  column.width = field.width > 0 ? field.width : 0;
  column.attribute = field.kind == kFieldAttribute;
  // The name is converted from the default code page here; ColumnNames converts the same bytes
  // again for a caller who names another page.
  AppendAsUtf8(parts.fieldNames[index], kDefaultCodepage, &column.name);
  return column;
}

/// The lines of `text` as a template file gives them to the reader: carriage returns dropped, a
/// Ctrl-Z the end; each passed to `take` with its number.
template <typename Take>
void ForEachLine(std::string_view text, Take take) {
  const size_t end = text.find('\x1A');
  if (end != text.npos) text = text.substr(0, end);
  int number = 0;
  while (!text.empty()) {
    const size_t lineEnd = text.find('\n');
    // Without a line feed `lineEnd` is npos, and substr then takes all that is left, so a last
    // line needs no line end. "A\r\n\nB" gives "A" as 1, "" as 2 and "B" as 3; a closing line feed
    // adds no empty line.
    std::string line(text.substr(0, lineEnd));
    // npos has its own case because npos + 1 wraps to 0: nothing would be removed and the loop
    // would never end.
    text.remove_prefix(lineEnd == text.npos ? text.size() : lineEnd + 1);
    std::erase(line, '\r');
    take(line, ++number);
  }
}

/// The template's parts, taken out of the field lists the reader filled.
std::shared_ptr<Template::Parts> PartsOf(ModernTemplate& read,
                                         std::shared_ptr<Template::Parts> parts) {
  // The moves come before the loop, since ColumnOf reads the fields and names from `parts`, no
  // longer from `read`.
  parts->lines = std::move(read.lines);
  parts->fieldNames = std::move(read.fieldNames);
  parts->fieldShown = std::move(read.fieldShown);
  parts->columnLines = std::move(read.columnLines);
  for (size_t index = 0; index < parts->lines.fields.size(); ++index) {
    // A field beyond the end of `fieldShown` counts as shown.
    if (index < parts->fieldShown.size() && !parts->fieldShown[index]) continue;
    parts->columns.push_back(ColumnOf(*parts, index));
    // `fieldLines` goes by field, not by column: with the second of three fields hidden, column 1
    // takes the line of field 2.
    parts->columns.back().line = read.fieldLines[index];
  }
  return parts;
}

std::shared_ptr<Template::Parts> ReadParts(std::string_view text) {
  auto parts = std::make_shared<Template::Parts>();
  ModernTemplate read;
  ForEachLine(text, [&](const std::string& line, int number) {
    const std::string warning = TakeModernTemplateLine(line, number, false, &read);
    // A warning does not end the reading; the lines after it are still taken.
    if (!warning.empty()) {
      parts->warnings.push_back(MakeStatus(Severity::kWarn, StatusCode::kTemplateLine,
                                           std::to_string(number) + ": " + warning, number));
    }
  });
  return PartsOf(read, std::move(parts));
}

/// The status of a template that names no attribute tag.
Status NoColumn(const Template::Parts& parts) {
  std::string said = "the template names no attribute tag, so no line could be written";
  int line = 0;
  if (!parts.warnings.empty()) {
    said += " (line " + parts.warnings.front().text + ")";
    line = parts.warnings.front().line;
  }
  return MakeStatus(Severity::kFatal, StatusCode::kNoColumn, said, line);
}

}  // namespace

const Template::Parts& Template::parts() const {
  // An empty template has no parts, yet the caller gets a reference; the static object keeps it
  // valid after the return.
  static const Parts none;
  return parts_ ? *parts_ : none;
}

const std::vector<Column>& Template::columns() const {
  static const std::vector<Column> none;
  return parts_ ? parts_->columns : none;
}

const std::vector<Status>& Template::warnings() const {
  static const std::vector<Status> none;
  return parts_ ? parts_->warnings : none;
}

Status ReadTemplate(std::string_view text, Template* result) {
  std::shared_ptr<Template::Parts> parts;
  try {
    parts = ReadParts(text);
  } catch (const std::bad_alloc&) {
    return MakeStatus(Severity::kFatal, StatusCode::kOutOfMemory,
                      "not enough memory to read the template");
  }
  // `result` is left untouched on this failure and on the one above; ReadTemplateFile differs, as
  // it hands over the parts even without an attribute tag.
  if (parts->lines.columns.empty()) return NoColumn(*parts);
  result->parts_ = std::move(parts);
  return Status{};
}

Status ReadTemplateFile(const std::string& path, Template* result, const TemplateOptions& options) {
  auto parts = std::make_shared<Template::Parts>();
  try {
    ModernTemplate read;
    if (!ReadModernTemplate(path, options.classicSettings, &read)) {
      return MakeStatus(Severity::kFatal, StatusCode::kTemplateFile,
                        "cannot open template " + path + ": " + OpenErrorText());
    }
    for (const std::string& warning : read.warnings) {
      parts->warnings.push_back(
          MakeStatus(Severity::kWarn, StatusCode::kTemplateLine, warning, std::stoi(warning)));
    }
    parts = PartsOf(read, std::move(parts));
  } catch (const std::bad_alloc&) {
    return MakeStatus(Severity::kFatal, StatusCode::kOutOfMemory,
                      "not enough memory to read the template");
  }
  // Asked before the move, which leaves `parts` null.
  const bool noColumn = parts->lines.columns.empty();
  result->parts_ = std::move(parts);
  return noColumn ? NoColumn(result->parts()) : Status{};
}

std::vector<std::string> ColumnNames(const Template& tmpl, const std::string& codepage) {
  const Template::Parts& parts = tmpl.parts();
  Codepage page = kDefaultCodepage;
  if (!CodepageOf(codepage, &page)) page = kDefaultCodepage;
  std::vector<std::string> names;
  for (size_t field = 0; field < parts.fieldNames.size(); ++field) {
    // The same test as in PartsOf, so that name n belongs to column n of columns(); the workbook
    // pairs the two by position.
    if (field < parts.fieldShown.size() && !parts.fieldShown[field]) continue;
    names.emplace_back();
    AppendAsUtf8(parts.fieldNames[field], page, &names.back());
  }
  return names;
}

}  // namespace tagsift
