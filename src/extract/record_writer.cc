// Writing one extract line, field by field, into the extract file.
#include "extract/record_writer.h"

#include <algorithm>
#include <cstring>

#include "base/error_exit.h"
#include "base/run_state.h"
#include "extract/insert_snapshot.h"
#include "extract/name_index.h"
#include "extract/number_text.h"

char extractDrawingName[kDosNameSize];

namespace {

constexpr int kMaxPrecision = 10;

/// The line being written: the fields are gathered here and handed to the extract file in one
/// piece, at the end of the line or when the next piece would not fit.
struct LineBuffer {
  static constexpr size_t kCapacity = 1 << 16;
  char text[kCapacity];
  size_t fill = 0;
  bool lineOpen = false;  // WriteExtractRecord is writing a line: fields wait for its end
};

LineBuffer line;

void FlushLine() {
  WriteText(&extractFile, line.text, line.fill);
  line.fill = 0;
}

void Write(const char* text, size_t length) {
  if (line.fill + length > LineBuffer::kCapacity) FlushLine();
  if (length > LineBuffer::kCapacity) {
    WriteText(&extractFile, text, length);
    return;
  }
  std::memcpy(line.text + line.fill, text, length);
  line.fill += length;
}

void WriteBlanks(size_t count) {
  while (count > 0) {
    if (line.fill == LineBuffer::kCapacity) FlushLine();
    const size_t piece = std::min(count, LineBuffer::kCapacity - line.fill);
    std::memset(line.text + line.fill, ' ', piece);
    line.fill += piece;
    count -= piece;
  }
}

/// A field written on its own goes to the extract file at once.
void EndField() {
  if (!line.lineOpen) FlushLine();
}

/// The CDF delimiter, written before every field but the first of a line.
void WriteDelimiterIfNotFirst() {
  if (extractSettings.fieldWritten == 1) {
    Write(extractSettings.delimiter, std::strlen(extractSettings.delimiter));
  }
}

size_t FieldWidth(int16_t width) { return width > 0 ? static_cast<size_t>(width) : 0; }

/// The attribute column's value as its type says.
void WriteAttributeField(const AttributeField& column) {
  if (column.valueType == kValueNumeric) {
    WriteNumberField(AttributeNumber(column.value), column.width, column.precision);
  } else {
    WriteTextField(column.value, column.width);
  }
}

/// One field of a kind from 0 to 15, from the snapshot and the name lists.
void WriteBlockField(const TemplateField& field) {
  const InsertSnapshot& insert = insertSnapshot;
  const int16_t width = field.width;
  const int16_t precision = field.precision;
  switch (field.kind) {
    case kFieldDwgName:
      WriteTextField(extractDrawingName, width);
      break;
    case kFieldName:
      LookupName(&blockNames, insert.blockIndex);
      WriteTextField(nameLookupBuffer, width);
      break;
    case kFieldX:
      WriteNumberField(insert.insertPoint.x, width, precision);
      break;
    case kFieldY:
      WriteNumberField(insert.insertPoint.y, width, precision);
      break;
    case kFieldZ:
      WriteNumberField(insert.insertPoint.z, width, precision);
      break;
    case kFieldHandle:
      WriteTextField(insert.handleText, width);
      break;
    case kFieldLayer:
      LookupName(&layerNames, insert.layerIndex);
      WriteTextField(nameLookupBuffer, width);
      break;
    case kFieldOrient:
      WriteNumberField(insert.rotation, width, precision);
      break;
    case kFieldXScale:
      WriteNumberField(insert.scale.x, width, precision);
      break;
    case kFieldYScale:
      WriteNumberField(insert.scale.y, width, precision);
      break;
    case kFieldZScale:
      WriteNumberField(insert.scale.z, width, precision);
      break;
    case kFieldXExtrude:
      WriteNumberField(insert.extrusion.x, width, precision);
      break;
    case kFieldYExtrude:
      WriteNumberField(insert.extrusion.y, width, precision);
      break;
    case kFieldZExtrude:
      WriteNumberField(insert.extrusion.z, width, precision);
      break;
    default:
      break;  // LEVEL and NUMBER write nothing
  }
}

}  // namespace

void SetExtractDrawingName(const char* path) {
  DosPathParts parts;
  DosSplitPath(path, &parts);
  std::memcpy(extractDrawingName, parts.name, sizeof extractDrawingName);
}

void WriteExtractRecord(const std::vector<TemplateField>& fields) {
  auto column = attributeFields.begin();
  extractSettings.fieldWritten = 0;
  line.lineOpen = true;
  for (const TemplateField& field : fields) {
    if (field.kind != kFieldAttribute) {
      WriteBlockField(field);
    } else if (column != attributeFields.end()) {
      WriteAttributeField(*column++);
    }
    extractSettings.fieldWritten = 1;
  }
  Write("\n", 1);
  line.lineOpen = false;
  FlushLine();
  // A line the extract file could not take ends the run at once: a run that lost lines is no
  // complete run, and the drawings after it would lose theirs too.
  if (extractFile.failed) ExtractFileWriteFailed();
}

void WriteTextField(const char* text, int16_t width) {
  const size_t fieldWidth = FieldWidth(width);
  const size_t length = std::find(text, text + fieldWidth, '\0') - text;
  if (extractSettings.outputFormat == kOutputSdf) {
    Write(text, length);
    WriteBlanks(fieldWidth - length);
    EndField();
    return;
  }
  WriteDelimiterIfNotFirst();
  const size_t quoteLength = std::strlen(extractSettings.quote);
  Write(extractSettings.quote, quoteLength);
  Write(text, length);
  Write(extractSettings.quote, quoteLength);
  EndField();
}

void WriteNumberField(double value, int16_t width, int16_t precision) {
  char digits[kNumberTextSize];
  const int places = std::clamp<int>(precision, 0, kMaxPrecision);
  const size_t length = FormatFixed(value, places, digits);
  if (extractSettings.outputFormat == kOutputSdf) {
    const size_t fieldWidth = FieldWidth(width);
    if (length < fieldWidth) WriteBlanks(fieldWidth - length);
    Write(digits, length);
    EndField();
    return;
  }
  if (extractSettings.fieldWritten == 1) {
    WriteDelimiterIfNotFirst();
    if (!(value < 0.0)) Write(" ", 1);
  }
  Write(digits, length);
  EndField();
}
