// Writing SDF and CDF lines from the line plan.
#include "extract/line_writer.h"

#include <algorithm>
#include <cstring>

namespace {

/// Room for a delimiter, a blank and two quotes besides a field's own bytes.
constexpr size_t kMarksRoom = 4;

char* Copy(char* at, std::string_view text) {
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

/// The text of a text field, at most `width` characters of it.
std::string_view FieldText(const PlannedField& field, const LineValues& values) {
  std::string_view text;
  switch (field.source) {
    case FieldSource::kDrawingName:
      text = values.drawingName;
      break;
    case FieldSource::kDrawingPath:
      text = values.drawingPath;
      break;
    case FieldSource::kBlockName:
      text = values.blockName;
      break;
    case FieldSource::kLayerName:
      text = values.layerName;
      break;
    case FieldSource::kHandle:
      text = values.handle;
      break;
    default:
      text = values.attributes[field.slot];
      break;
  }
  return text.substr(0, field.width);
}

double FieldNumber(const PlannedField& field, const LineValues& values) {
  if (field.source == FieldSource::kInsertNumber)
    return InsertNumberValue(*values.insert, field.slot);
  return AttributeNumber(values.attributes[field.slot]);
}

bool IsNumber(FieldSource source) {
  return source == FieldSource::kInsertNumber || source == FieldSource::kAttributeNumber;
}

}  // namespace

char* GrowRoom(OutputBytes* out, size_t count) {
  size_t capacity = std::max<size_t>(out->capacity * 2, 4096);
  while (capacity - out->size < count) capacity *= 2;
  std::unique_ptr<char[]> grown(new char[capacity]);
  if (out->size > 0) std::memcpy(grown.get(), out->data.get(), out->size);
  out->data = std::move(grown);
  out->capacity = capacity;
  return out->data.get() + out->size;
}

double InsertNumberValue(const InsertSnapshot& insert, uint16_t which) {
  switch (which) {
    case kInsertX:
      return insert.insertPoint.x;
    case kInsertY:
      return insert.insertPoint.y;
    case kInsertZ:
      return insert.insertPoint.z;
    case kInsertOrient:
      return insert.rotation;
    case kInsertXScale:
      return insert.scale.x;
    case kInsertYScale:
      return insert.scale.y;
    case kInsertZScale:
      return insert.scale.z;
    case kInsertXExtrude:
      return insert.extrusion.x;
    case kInsertYExtrude:
      return insert.extrusion.y;
    default:
      return insert.extrusion.z;
  }
}

void AppendSdfText(OutputBytes* out, std::string_view text, size_t width) {
  text = text.substr(0, width);
  char* at = Copy(MakeRoom(out, width), text);
  std::memset(at, ' ', width - text.size());
  out->size += width;
}

void AppendSdfNumber(OutputBytes* out, double value, size_t width, int precision) {
  char* at = MakeRoom(out, std::max(width, kNumberTextSize));
  const size_t length = FixedFormatterFor(precision)(value, at);
  if (length >= width) {
    out->size += length;
    return;
  }
  const size_t fill = width - length;
  std::memmove(at + fill, at, length);
  std::memset(at, ' ', fill);
  out->size += width;
}

void AppendCdfText(OutputBytes* out, const CdfMarks& marks, bool first, std::string_view text,
                   size_t width) {
  text = text.substr(0, width);
  char* at = MakeRoom(out, text.size() + kMarksRoom);
  if (!first) at = Copy(at, marks.delimiter);
  at = Copy(Copy(Copy(at, marks.quote), text), marks.quote);
  out->size = static_cast<size_t>(at - out->data.get());
}

void AppendCdfNumber(OutputBytes* out, const CdfMarks& marks, bool first, double value,
                     int precision) {
  char* at = MakeRoom(out, kNumberTextSize + kMarksRoom);
  if (!first) {
    at = Copy(at, marks.delimiter);
    if (!(value < 0.0)) *at++ = ' ';
  }
  at += FixedFormatterFor(precision)(value, at);
  out->size = static_cast<size_t>(at - out->data.get());
}

namespace {

/// The room a line of `plan` needs at most: each field's own and the line end.
size_t LineRoom(const LinePlan& plan, size_t marks) {
  size_t room = 1;
  for (const PlannedField& field : plan.fields) {
    if (field.source == FieldSource::kNothing) continue;
    room += marks +
            (IsNumber(field.source) ? std::max<size_t>(field.width, kNumberTextSize) : field.width);
  }
  return room;
}

}  // namespace

void WriteSdfLine(const LinePlan& plan, const LineValues& values, OutputBytes* out) {
  char* const begin = MakeRoom(out, LineRoom(plan, 0));
  char* at = begin;
  for (const PlannedField& field : plan.fields) {
    if (field.source == FieldSource::kNothing) continue;
    const size_t width = field.width;
    if (IsNumber(field.source)) {
      const size_t length = FixedFormatterFor(field.precision)(FieldNumber(field, values), at);
      if (length < width) {
        const size_t fill = width - length;
        std::memmove(at + fill, at, length);
        std::memset(at, ' ', fill);
      }
      at += std::max(length, width);
    } else {
      const std::string_view text = FieldText(field, values);
      at = Copy(at, text);
      std::memset(at, ' ', width - text.size());
      at += width - text.size();
    }
  }
  *at++ = '\n';
  out->size += static_cast<size_t>(at - begin);
}

void WriteCdfLine(const LinePlan& plan, const CdfMarks& marks, const LineValues& values,
                  OutputBytes* out) {
  char* const begin = MakeRoom(out, LineRoom(plan, kMarksRoom));
  char* at = begin;
  bool first = true;
  for (const PlannedField& field : plan.fields) {
    if (field.source == FieldSource::kNothing) {
    } else if (IsNumber(field.source)) {
      const double value = FieldNumber(field, values);
      if (!first) {
        at = Copy(at, marks.delimiter);
        if (!(value < 0.0)) *at++ = ' ';
      }
      at += FixedFormatterFor(field.precision)(value, at);
    } else {
      if (!first) at = Copy(at, marks.delimiter);
      at = Copy(Copy(Copy(at, marks.quote), FieldText(field, values)), marks.quote);
    }
    first = false;  // LEVEL and NUMBER write nothing but are fields all the same
  }
  *at++ = '\n';
  out->size += static_cast<size_t>(at - begin);
}
