#pragma once
// The SDF and CDF forms of an extract line, written from the line plan and the line's values
// straight into a byte buffer: room is made once per field, numbers are formatted in place
// with their precision's constants, texts are copied once. Each form has its own functions; a
// further form writes from the same plan and values.
#include <cstddef>
#include <memory>
#include <string_view>

#include "extract/insert_snapshot.h"
#include "extract/number_text.h"
#include "template/line_plan.h"

/// A byte buffer written in place behind `size`.
struct OutputBytes {
  std::unique_ptr<char[]> data;
  size_t size = 0;
  size_t capacity = 0;
};

/// Grows `out` so that it has room for `count` more bytes; returns where they go (data + size).
char* GrowRoom(OutputBytes* out, size_t count);

/// Makes room for `count` more bytes and returns where they go (data + size).
inline char* MakeRoom(OutputBytes* out, size_t count) {
  if (out->data != nullptr && out->capacity - out->size >= count)
    return out->data.get() + out->size;
  return GrowRoom(out, count);
}

/// The values one line is made of. Texts are views without a NUL, valid while the line is
/// written; `attributes` holds one per attribute column.
struct LineValues {
  std::string_view drawingName;
  std::string_view drawingPath;
  std::string_view blockName;
  std::string_view layerName;
  std::string_view handle;
  const InsertSnapshot* insert = nullptr;
  const std::string_view* attributes = nullptr;
  /// One per attribute column: whether the insertion carries an attribute for it (an absent one
  /// is empty in `attributes`); null when not known, as for the classic forms, which need not.
  const bool* present = nullptr;
};

/// The insertion's number that `which` (an InsertNumber) names.
double InsertNumberValue(const InsertSnapshot& insert, uint16_t which);

/// The CDF marks, each empty or one character.
struct CdfMarks {
  std::string_view delimiter;
  std::string_view quote;
};

/// SDF fields: a text cut to `width` characters and filled with blanks on the right; a number
/// right-aligned in at least `width` characters.
void AppendSdfText(OutputBytes* out, std::string_view text, size_t width);
void AppendSdfNumber(OutputBytes* out, double value, size_t width, int precision);

/// CDF fields, `first` for the first field of a line: the delimiter before any other; a text
/// cut to `width` characters and quoted; a number bare, after a blank unless first or below 0.
void AppendCdfText(OutputBytes* out, const CdfMarks& marks, bool first, std::string_view text,
                   size_t width);
void AppendCdfNumber(OutputBytes* out, const CdfMarks& marks, bool first, double value,
                     int precision);

/// One whole line with its line end ("\n"; the extract file makes it CR LF).
void WriteSdfLine(const LinePlan& plan, const LineValues& values, OutputBytes* out);
void WriteCdfLine(const LinePlan& plan, const CdfMarks& marks, const LineValues& values,
                  OutputBytes* out);
