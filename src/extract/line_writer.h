#pragma once
// The SDF and CDF forms of an extract line, written from the line plan and the line's values
// straight into a byte buffer: room is made once per field, numbers are formatted in place
// with their precision's constants, texts are copied once. Each form has its own functions; a
// further form writes from the same plan and values.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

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

/// Where the number that `which` (an InsertNumber) names lies in an InsertSnapshot, in bytes:
/// for InsertNumberAt, which reads it without a look at which one it is.
uint32_t InsertNumberOffset(uint16_t which);
inline double InsertNumberAt(const InsertSnapshot& insert, uint32_t offset) {
  double value;
  std::memcpy(&value, reinterpret_cast<const char*>(&insert) + offset, sizeof value);
  return value;
}

/// IsBlankValue without a call for a text that begins with a character above the blank.
inline bool IsBlankText(std::string_view text) {
  return text.empty() || (static_cast<unsigned char>(text[0]) <= ' ' && IsBlankValue(text));
}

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

/// One field of a line program: where its value comes from, the fixed bytes before it (in CDF
/// the quote that closes the text before, the delimiter, the quote that opens a text) and how
/// the value is written.
struct LineStep {
  FieldSource source = FieldSource::kNothing;  // never kNothing: such fields write nothing
  uint8_t runLength = 0;                       // 0 to 3
  char run[4] = {};
  bool blankUnlessNegative = false;  // CDF: a number after the delimiter
  bool named = false;                // a text that is no attribute's: `slot` says which
  uint8_t precision = 0;             // numbers: decimal places
  uint16_t width = 0;
  uint32_t slot = 0;                       // an insertion's number: its InsertNumberOffset
  AlignedFixedFormatter format = nullptr;  // numbers
};

/// A line plan made ready for one form: the fields that write something, each with its fixed
/// bytes, and the bytes that end the line; made once, only read while lines are written.
struct LineProgram {
  // What it was made for: the plan (and its size then), the form and its marks.
  const LinePlan* plan = nullptr;
  size_t planFields = 0;
  size_t planColumns = 0;
  bool made = false;
  bool cdf = false;
  char delimiter = 0, quote = 0;
  std::vector<LineStep> steps;
  uint8_t endLength = 0;  // the line end, after the closing quote of a last text
  char end[4] = {};
  size_t room = 0;  // the most bytes a line writes, with the room each field's writing needs
};

/// Makes `program` for `plan` in SDF or, with `cdf`, in CDF with `marks`.
void MakeLineProgram(const LinePlan& plan, bool cdf, const CdfMarks& marks, LineProgram* program);

/// MakeLineProgram unless `program` is made for them already: a look at what it was made for.
inline void PrepareLineProgram(const LinePlan& plan, bool cdf, const CdfMarks& marks,
                               LineProgram* program) {
  const char delimiter = marks.delimiter.empty() ? '\0' : marks.delimiter[0];
  const char quote = marks.quote.empty() ? '\0' : marks.quote[0];
  if (!program->made || program->plan != &plan || program->planFields != plan.fields.size() ||
      program->planColumns != plan.attributeColumns || program->cdf != cdf ||
      (cdf && (program->delimiter != delimiter || program->quote != quote))) {
    MakeLineProgram(plan, cdf, marks, program);
  }
}

/// One whole line with its line end ("\n"; the extract file makes it CR LF). True when every
/// attribute number of the line was written from its own digits (TakePlainNumber): each reads
/// whole as a number, and none needs a report.
bool WriteSdfLine(const LineProgram& program, const LineValues& values, OutputBytes* out);
bool WriteCdfLine(const LineProgram& program, const LineValues& values, OutputBytes* out);

/// The same, making the program for the line alone.
void WriteSdfLine(const LinePlan& plan, const LineValues& values, OutputBytes* out);
void WriteCdfLine(const LinePlan& plan, const CdfMarks& marks, const LineValues& values,
                  OutputBytes* out);
