// Writing one extract line, field by field, into the extract file.
#include "extract/record_writer.h"

#include <algorithm>
#include <cstring>

#include "extract/insert_snapshot.h"
#include "extract/name_index.h"
#include "extract/number_text.h"
#include "run/run_state.h"

char extractDrawingName[kDosNameSize];

namespace {

constexpr int kMaxPrecision = 10;

void Write(const char* text, size_t length) { WriteText(&extractFile, text, length); }

void WriteBlanks(size_t count) {
  static constexpr char kBlanks[] =
      "                                                                ";
  constexpr size_t kChunk = sizeof kBlanks - 1;
  for (; count > kChunk; count -= kChunk) Write(kBlanks, kChunk);
  Write(kBlanks, count);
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
  for (const TemplateField& field : fields) {
    if (field.kind != kFieldAttribute) {
      WriteBlockField(field);
    } else if (column != attributeFields.end()) {
      WriteAttributeField(*column++);
    }
    extractSettings.fieldWritten = 1;
  }
  Write("\n", 1);
}

void WriteTextField(const char* text, int16_t width) {
  const size_t fieldWidth = FieldWidth(width);
  const size_t length = std::find(text, text + fieldWidth, '\0') - text;
  if (extractSettings.outputFormat == kOutputSdf) {
    Write(text, length);
    WriteBlanks(fieldWidth - length);
    return;
  }
  WriteDelimiterIfNotFirst();
  const size_t quoteLength = std::strlen(extractSettings.quote);
  Write(extractSettings.quote, quoteLength);
  Write(text, length);
  Write(extractSettings.quote, quoteLength);
}

void WriteNumberField(double value, int16_t width, int16_t precision) {
  char digits[kNumberTextSize];
  const int places = std::clamp<int>(precision, 0, kMaxPrecision);
  const size_t length = FormatFixed(value, places, digits);
  if (extractSettings.outputFormat == kOutputSdf) {
    const size_t fieldWidth = FieldWidth(width);
    if (length < fieldWidth) WriteBlanks(fieldWidth - length);
    Write(digits, length);
    return;
  }
  if (extractSettings.fieldWritten == 1) {
    WriteDelimiterIfNotFirst();
    if (!(value < 0.0)) Write(" ", 1);
  }
  Write(digits, length);
}
