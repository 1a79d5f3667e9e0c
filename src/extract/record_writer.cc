// Writing one extract line, field by field, into the drawing's extract bytes.
#include "extract/record_writer.h"

#include <algorithm>
#include <cstring>

#include "base/run_state.h"
#include "extract/drawing_context.h"
#include "extract/number_text.h"

namespace {

constexpr int kMaxPrecision = 10;

void Write(DrawingContext* context, const char* text, size_t length) {
  context->extractBytes.append(text, length);
}

void WriteBlanks(DrawingContext* context, size_t count) {
  context->extractBytes.append(count, ' ');
}

/// The CDF delimiter, written before every field but the first of a line.
void WriteDelimiterIfNotFirst(DrawingContext* context) {
  if (context->fieldWritten == 1) {
    Write(context, extractSettings.delimiter, std::strlen(extractSettings.delimiter));
  }
}

size_t FieldWidth(int16_t width) { return width > 0 ? static_cast<size_t>(width) : 0; }

/// The attribute column's value as its type says.
void WriteAttributeField(DrawingContext* context, const AttributeField& column, const char* value) {
  if (column.valueType == kValueNumeric) {
    WriteNumberField(context, AttributeNumber(value), column.width, column.precision);
  } else {
    WriteTextField(context, value, column.width);
  }
}

/// One field of a kind from 0 to 15, from the snapshot and the name lists.
void WriteBlockField(DrawingContext* context, const TemplateField& field) {
  const InsertSnapshot& insert = context->insertSnapshot;
  const int16_t width = field.width;
  const int16_t precision = field.precision;
  switch (field.kind) {
    case kFieldDwgName:
      WriteTextField(context, context->extractDrawingName.c_str(), width);
      break;
    case kFieldPath:
      WriteTextField(context, context->drawingPath.c_str(), width);
      break;
    case kFieldName:
      LookupName(&context->blockNames, insert.blockIndex, context->nameLookupBuffer);
      WriteTextField(context, context->nameLookupBuffer, width);
      break;
    case kFieldX:
      WriteNumberField(context, insert.insertPoint.x, width, precision);
      break;
    case kFieldY:
      WriteNumberField(context, insert.insertPoint.y, width, precision);
      break;
    case kFieldZ:
      WriteNumberField(context, insert.insertPoint.z, width, precision);
      break;
    case kFieldHandle:
      WriteTextField(context, insert.handleText, width);
      break;
    case kFieldLayer:
      LookupName(&context->layerNames, insert.layerIndex, context->nameLookupBuffer);
      WriteTextField(context, context->nameLookupBuffer, width);
      break;
    case kFieldOrient:
      WriteNumberField(context, insert.rotation, width, precision);
      break;
    case kFieldXScale:
      WriteNumberField(context, insert.scale.x, width, precision);
      break;
    case kFieldYScale:
      WriteNumberField(context, insert.scale.y, width, precision);
      break;
    case kFieldZScale:
      WriteNumberField(context, insert.scale.z, width, precision);
      break;
    case kFieldXExtrude:
      WriteNumberField(context, insert.extrusion.x, width, precision);
      break;
    case kFieldYExtrude:
      WriteNumberField(context, insert.extrusion.y, width, precision);
      break;
    case kFieldZExtrude:
      WriteNumberField(context, insert.extrusion.z, width, precision);
      break;
    default:
      break;  // LEVEL and NUMBER write nothing
  }
}

}  // namespace

void WriteExtractRecord(DrawingContext* context, const std::vector<TemplateField>& fields) {
  const std::vector<AttributeValue>& values = context->attributeValues;
  size_t column = 0;
  context->fieldWritten = 0;
  for (const TemplateField& field : fields) {
    if (field.kind != kFieldAttribute) {
      WriteBlockField(context, field);
    } else if (column < attributeFields.size()) {
      const char* value = column < values.size() ? values[column].text : "";
      WriteAttributeField(context, attributeFields[column], value);
      ++column;
    }
    context->fieldWritten = 1;
  }
  Write(context, "\n", 1);
}

void WriteTextField(DrawingContext* context, const char* text, int16_t width) {
  const size_t fieldWidth = FieldWidth(width);
  const size_t length = std::find(text, text + fieldWidth, '\0') - text;
  if (extractSettings.outputFormat == kOutputSdf) {
    Write(context, text, length);
    WriteBlanks(context, fieldWidth - length);
    return;
  }
  WriteDelimiterIfNotFirst(context);
  const size_t quoteLength = std::strlen(extractSettings.quote);
  Write(context, extractSettings.quote, quoteLength);
  Write(context, text, length);
  Write(context, extractSettings.quote, quoteLength);
}

void WriteNumberField(DrawingContext* context, double value, int16_t width, int16_t precision) {
  char digits[kNumberTextSize];
  const int places = std::clamp<int>(precision, 0, kMaxPrecision);
  const size_t length = FormatFixed(value, places, digits);
  if (extractSettings.outputFormat == kOutputSdf) {
    const size_t fieldWidth = FieldWidth(width);
    if (length < fieldWidth) WriteBlanks(context, fieldWidth - length);
    Write(context, digits, length);
    return;
  }
  if (context->fieldWritten == 1) {
    WriteDelimiterIfNotFirst(context);
    if (!(value < 0.0)) Write(context, " ", 1);
  }
  Write(context, digits, length);
}
