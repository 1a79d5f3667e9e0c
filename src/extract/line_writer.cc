// Writing SDF and CDF lines from the line plan.
#include "extract/line_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "extract/byte_runs.h"

namespace {

/// Room for a delimiter, a blank and two quotes besides a field's own bytes.
constexpr size_t kMarksRoom = 4;

// Returns the place behind the copied bytes, so that calls can be chained. The test for an empty
// text keeps a view whose data pointer is null away from memcpy, which must not be given null even
// for a length of 0.
char* Copy(char* at, std::string_view text) {
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

bool IsNumber(FieldSource source) {
  return source == FieldSource::kInsertNumber || source == FieldSource::kAttributeNumber;
}

}  // namespace

// Pointers into the old buffer are dead after this call. `size` stays as it is; the caller adds
// what it really wrote.
char* GrowRoom(OutputBytes* out, size_t count) {
  // Doubles until the free part is large enough: with capacity 4096, size 4000 and count 5000,
  // 8192 leaves 4192 free, which is too little, so the buffer becomes 16384.
  size_t capacity = std::max<size_t>(out->capacity * 2, 4096);
  while (capacity - out->size < count) capacity *= 2;
  // The old buffer is let go after the new one is filled, so when the allocation throws, `out`
  // still holds its bytes.
  std::unique_ptr<char[]> grown(new char[capacity]);
  if (out->size > 0) std::memcpy(grown.get(), out->data.get(), out->size);
  out->data = std::move(grown);
  out->capacity = capacity;
  return out->data.get() + out->size;
}

// A `which` without a case of its own gives the extrusion's z. InsertNumberOffset must choose the
// same number for each value, since the line programs read by offset.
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

uint32_t InsertNumberOffset(uint16_t which) {
  const auto in = [](size_t point, size_t coordinate) {
    return static_cast<uint32_t>(point + coordinate);
  };
  const size_t x = offsetof(Point3, x), y = offsetof(Point3, y), z = offsetof(Point3, z);
  switch (which) {
    case kInsertX:
      return in(offsetof(InsertSnapshot, insertPoint), x);
    case kInsertY:
      return in(offsetof(InsertSnapshot, insertPoint), y);
    case kInsertZ:
      return in(offsetof(InsertSnapshot, insertPoint), z);
    // The rotation is a plain number and not a point, so there is no coordinate to add.
    case kInsertOrient:
      return in(offsetof(InsertSnapshot, rotation), 0);
    case kInsertXScale:
      return in(offsetof(InsertSnapshot, scale), x);
    case kInsertYScale:
      return in(offsetof(InsertSnapshot, scale), y);
    case kInsertZScale:
      return in(offsetof(InsertSnapshot, scale), z);
    case kInsertXExtrude:
      return in(offsetof(InsertSnapshot, extrusion), x);
    case kInsertYExtrude:
      return in(offsetof(InsertSnapshot, extrusion), y);
    default:
      return in(offsetof(InsertSnapshot, extrusion), z);
  }
}

// Adds exactly `width` bytes: "AB" in width 5 becomes "AB" and three blanks, "ABCDEF" becomes
// "ABCDE".
void AppendSdfText(OutputBytes* out, std::string_view text, size_t width) {
  text = text.substr(0, width);
  char* at = Copy(MakeRoom(out, width), text);
  std::memset(at, ' ', width - text.size());
  out->size += width;
}

void AppendSdfNumber(OutputBytes* out, double value, size_t width, int precision) {
  // The room covers a number longer than its field; `size` then grows by the length the formatter
  // returns.
  char* at = MakeRoom(out, std::max(width, kNumberTextSize) + kRunSlack);
  out->size += AlignedFixedFormatterFor(precision)(value, width, at);
}

void AppendCdfText(OutputBytes* out, const CdfMarks& marks, bool first, std::string_view text,
                   size_t width) {
  text = text.substr(0, width);
  // Relies on each mark being at most one byte: a delimiter and two quotes take 3 of the
  // kMarksRoom bytes.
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
    // Written as "not below 0" so that zero, negative zero and a NaN get the blank too.
    if (!(value < 0.0)) *at++ = ' ';
  }
  at += FixedFormatterFor(precision)(value, at);
  out->size = static_cast<size_t>(at - out->data.get());
}

namespace {

/// The room one field's writing needs: a text its width and the slack of its blanks, a number
/// the most its digits take.
size_t StepRoom(const LineStep& step) {
  // A step's format pointer is what tells a number from a text, here and in the line writers. The
  // whole `run` array is counted because WriteCdfLine copies all of it. A number's run holds at
  // most a closing quote and a delimiter, so the blank before the number fits in there as well.
  const bool number = step.format != nullptr;
  return sizeof step.run + kRunSlack +
         (number ? std::max<size_t>(step.width, kNumberTextSize) : step.width);
}

/// The texts of a line that are no attribute's, in the order of kNamedTexts.
struct NamedTexts {
  std::string_view texts[5];
  explicit NamedTexts(const LineValues& values)
      : texts{values.drawingName, values.drawingPath, values.blockName, values.layerName,
              values.handle} {}
};

/// The sources of NamedTexts, in its order.
constexpr FieldSource kNamedTexts[] = {FieldSource::kDrawingName, FieldSource::kDrawingPath,
                                       FieldSource::kBlockName, FieldSource::kLayerName,
                                       FieldSource::kHandle};

/// The text a text step writes, at most its width.
inline std::string_view StepText(const LineStep& step, const LineValues& values,
                                 const NamedTexts& named) {
  const std::string_view text = step.named ? named.texts[step.slot] : values.attributes[step.slot];
  return text.size() > step.width ? text.substr(0, step.width) : text;
}

inline double StepNumber(const LineStep& step, const LineValues& values) {
  if (step.source == FieldSource::kInsertNumber) return InsertNumberAt(*values.insert, step.slot);
  return AttributeNumber(values.attributes[step.slot]);
}

/// Adds `bytes` (at most 3 in all) to the run of `step`.
void AddToRun(LineStep* step, std::string_view bytes) {
  for (char c : bytes) step->run[step->runLength++] = c;
}

}  // namespace

// Each step carries the bytes that stand before its value, so a text's closing quote goes into the
// run of the next step, or into `end` after the last one. For the CDF fields text, number, text
// with the marks ' and , the runs are ' then ', then ,' and the end is ' with the newline. In SDF
// the runs stay empty.
void MakeLineProgram(const LinePlan& plan, bool cdf, const CdfMarks& marks, LineProgram* program) {
  const char delimiter = marks.delimiter.empty() ? '\0' : marks.delimiter[0];
  const char quote = marks.quote.empty() ? '\0' : marks.quote[0];
  // Stays false until everything is filled in: if an allocation throws midway, PrepareLineProgram
  // makes the program anew.
  program->made = false;
  program->steps.clear();
  const std::string_view delimiterText = cdf ? marks.delimiter.substr(0, 1) : std::string_view();
  const std::string_view quoteText = cdf ? marks.quote.substr(0, 1) : std::string_view();
  std::string_view closing;  // the quote that closes the text before
  bool first = true;
  for (const PlannedField& field : plan.fields) {
    // Taken before the skip below, so a plan that begins with a field that writes nothing still
    // gets a delimiter before its first written field.
    const bool wasFirst = first;
    first = false;  // LEVEL and NUMBER write nothing but are fields all the same
    if (field.source == FieldSource::kNothing) continue;
    LineStep step;
    step.source = field.source;
    step.width = field.width;
    // What `slot` means depends on the source: a byte offset into the snapshot, an attribute
    // column, or, set in the loop below, an index into NamedTexts.
    step.slot =
        field.source == FieldSource::kInsertNumber ? InsertNumberOffset(field.slot) : field.slot;
    for (uint32_t index = 0; index < std::size(kNamedTexts); ++index) {
      if (field.source != kNamedTexts[index]) continue;
      step.named = true;
      step.slot = index;
    }
    // The order matters: the quote closing the text before, then the delimiter, then the opening
    // quote.
    AddToRun(&step, closing);
    if (!wasFirst) AddToRun(&step, delimiterText);
    if (IsNumber(field.source)) {
      step.format = AlignedFixedFormatterFor(field.precision);
      step.precision = field.precision;
      step.blankUnlessNegative = cdf && !wasFirst;
      closing = {};
    } else {
      AddToRun(&step, quoteText);
      closing = quoteText;
    }
    program->steps.push_back(step);
  }
  program->endLength = 0;
  for (char c : closing) program->end[program->endLength++] = c;
  program->end[program->endLength++] = '\n';
  // Counts the whole array and not `endLength`, because WriteCdfLine copies it whole.
  program->room = sizeof program->end;
  for (const LineStep& step : program->steps) program->room += StepRoom(step);
  program->plan = &plan;
  program->planFields = plan.fields.size();
  program->planColumns = plan.attributeColumns;
  program->cdf = cdf;
  program->delimiter = delimiter;
  program->quote = quote;
  program->made = true;
}

bool WriteSdfLine(const LineProgram& program, const LineValues& values, OutputBytes* out) {
  // Room for the whole line is made once, so `at` stays valid throughout. `size` is raised at the
  // end, so an unfinished line never counts as written.
  char* const begin = MakeRoom(out, program.room);
  char* at = begin;
  const NamedTexts named(values);
  bool plainNumbers = true;
  for (const LineStep& step : program.steps) {
    if (step.format != nullptr) {
      PlainNumber plain;
      if (step.source == FieldSource::kAttributeNumber &&
          TakePlainNumber(values.attributes[step.slot], step.precision, &plain)) {
        // The length is needed before the digits are put, to align them right: length 4 in width
        // 10 gives 6 blanks first. A number as long as the field or longer starts at once and is
        // not cut.
        const size_t length = PlainNumberLength(plain, step.precision);
        char* start = at;
        if (length < step.width) {
          FillBlanks(at, step.width - length);
          start += step.width - length;
        }
        at = start + PutPlainNumber(plain, step.precision, start);
      } else {
        // An insertion's number leaves the result as it is; an attribute's number that comes here
        // makes it false for the rest of the line.
        plainNumbers = plainNumbers && step.source != FieldSource::kAttributeNumber;
        at += step.format(StepNumber(step, values), step.width, at);
      }
    } else {
      const std::string_view text = StepText(step, values, named);
      // The blanks go first and the text over them; the other way round they would wipe it out.
      FillBlanks(at, step.width);
      CopyBytes(at, text.data(), text.size());
      at += step.width;
    }
  }
  *at++ = '\n';
  out->size += static_cast<size_t>(at - begin);
  return plainNumbers;
}

bool WriteCdfLine(const LineProgram& program, const LineValues& values, OutputBytes* out) {
  char* const begin = MakeRoom(out, program.room);
  char* at = begin;
  const NamedTexts named(values);
  bool plainNumbers = true;
  for (const LineStep& step : program.steps) {
    // Copies the array at its fixed size but moves on by `runLength`; the surplus bytes are
    // overwritten by what follows.
    std::memcpy(at, step.run, sizeof step.run);
    at += step.runLength;
    if (step.format != nullptr) {
      PlainNumber plain;
      if (step.source == FieldSource::kAttributeNumber &&
          TakePlainNumber(values.attributes[step.slot], step.precision, &plain)) {
        if (step.blankUnlessNegative && !plain.belowZero) *at++ = ' ';
        at += PutPlainNumber(plain, step.precision, at);
        continue;
      }
      plainNumbers = plainNumbers && step.source != FieldSource::kAttributeNumber;
      const double value = StepNumber(step, values);
      if (step.blankUnlessNegative && !(value < 0.0)) *at++ = ' ';
      // Width 0 asks for no alignment, since a CDF number stands bare.
      at += step.format(value, 0, at);
    } else {
      const std::string_view text = StepText(step, values, named);
      at = CopyBytes(at, text.data(), text.size());
    }
  }
  // Four bytes are copied, but `endLength` of them count, 1 or 2.
  std::memcpy(at, program.end, sizeof program.end);
  at += program.endLength;
  out->size += static_cast<size_t>(at - begin);
  return plainNumbers;
}

// Builds a program on each call; for many lines of one plan, PrepareLineProgram and the overload
// taking a program avoid that. Whether the numbers were plain is not passed on.
void WriteSdfLine(const LinePlan& plan, const LineValues& values, OutputBytes* out) {
  LineProgram program;
  MakeLineProgram(plan, false, CdfMarks{}, &program);
  WriteSdfLine(program, values, out);
}

void WriteCdfLine(const LinePlan& plan, const CdfMarks& marks, const LineValues& values,
                  OutputBytes* out) {
  LineProgram program;
  MakeLineProgram(plan, true, marks, &program);
  WriteCdfLine(program, values, out);
}
