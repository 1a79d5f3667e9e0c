// Writing one extract line from the line plan into the drawing's extract bytes.
#include "extract/record_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "extract/csv_jsonl_text.h"
#include "extract/drawing_context.h"
#include "extract/line_writer.h"
#include "extract/modern_record_writer.h"
#include "extract/number_text.h"

namespace {

// Turns the values of one insertion into one extract line and appends it to the drawing's extract
// bytes. A LineSetup, made from the context and a plan, settles the form once; the values are then
// gathered as views, written into the context's lineBytes by the writer for that form, and handed
// on by TakeLine. When the writer cannot tell that all attribute numbers came from their own
// digits, the values are searched for ones to report. One path makes its setup at each call, the
// other keeps it in the context between lines. Single fields can also be written, through the same
// lineBytes.
constexpr int kMaxPrecision = 10;

/// A terminated text, up to its first NUL.
std::string_view TextOf(const char* text, size_t most) { return {text, strnlen(text, most)}; }

/// A CDF mark of the template: its characters up to the first NUL, of two at most.
std::string_view MarkOf(const char (&mark)[2]) {
  // Both characters may be in use with no terminator after them, so the length is found by hand:
  // {'|', NUL} gives 1, two characters give 2.
  return {mark, mark[0] == '\0' ? size_t{0} : mark[1] == '\0' ? size_t{1} : size_t{2}};
}

// The marks are views into the context's line template, which has to outlive them.
CdfMarks RunMarks(const DrawingContext* context) {
  const LineTemplate& read = *context->lineTemplate;
  return CdfMarks{MarkOf(read.delimiter), MarkOf(read.quote)};
}

/// Hands the line written into lineBytes to the extract bytes.
void TakeLine(DrawingContext* context) {
  // Setting the size to 0 empties the line but leaves its buffer in place for the next one;
  // without it the next line would repeat this one.
  OutputBytes& line = context->lineBytes;
  AppendExtractBytes(context, line.data.get(), line.size);
  line.size = 0;
}

// A negative width cast straight to size_t would become a huge one; -5 gives 0 here.
size_t FieldWidth(int16_t width) { return width > 0 ? static_cast<size_t>(width) : 0; }

}  // namespace

// Works from the values and not from the written line. `reported` lasts from line to line, so a
// column that has its report is passed over later.
void NoteNumberReports(const LinePlan& plan, const LineValues& values, std::vector<bool>* reported,
                       std::vector<NumberReport>* reports) {
  for (const PlannedField& field : plan.fields) {
    if (field.source != FieldSource::kAttributeNumber || !values.present[field.slot]) continue;
    const std::string_view value = values.attributes[field.slot];
    // "12abc" is reported, as AttributeNumber takes 12 from it but text is left over; a blank
    // value is not, though it gives no number either.
    if (IsBlankValue(value) || ReadsWholeAsNumber(value)) continue;
    // Sized at the first report, to all columns at once; each slot must be below
    // plan.attributeColumns.
    if (reported->size() <= field.slot) reported->resize(plan.attributeColumns, false);
    if ((*reported)[field.slot]) continue;
    (*reported)[field.slot] = true;
    NumberReport report;
    report.column = field.slot;
    report.value.assign(value);
    AppendNumberText(AttributeNumber(value), field.precision, &report.written);
    reports->push_back(std::move(report));
  }
}

// The setup owns nothing: it points at the plan, the context's strings and its modernLineParts, so
// these must stay in place while it is used. Each call prepares the parts in the same
// modernLineParts, which an earlier setup of this context points to as well.
LineSetup MakeLineSetup(DrawingContext* context, const LinePlan& plan) {
  LineSetup setup;
  setup.plan = &plan;
  setup.drawingName = TextOf(context->extractDrawingName.c_str(), std::string::npos);
  setup.drawingPath = TextOf(context->drawingPath.c_str(), std::string::npos);
  setup.form = context->lineForm;
  setup.outputFormat = context->outputFormat;
  setup.reportNumbers = context->reportNumbers;
  if (setup.form != nullptr) {
    if (!setup.form->cells) {
      PrepareModernLineParts(plan, *setup.form, &context->modernLineParts);
      setup.parts = &context->modernLineParts;
    }
    setup.codepage = DrawingCodepageOnce(*setup.form, context->drawingReader.header.codePage,
                                         &context->modernLineParts);
  } else {
    // Any format but kOutputSdf counts as CDF. The marks must be set before PrepareLineProgram,
    // which takes them in.
    const bool cdf = setup.outputFormat != kOutputSdf;
    if (cdf) setup.marks = RunMarks(context);
    PrepareLineProgram(plan, cdf, setup.marks, &context->modernLineParts.program);
    setup.program = &context->modernLineParts.program;
  }
  return setup;
}

bool WriteLine(const LineSetup& setup, const LineValues& values, OutputBytes* out) {
  // The parts are tested before the form, since a setup with parts has a form too and would
  // otherwise go to the cells writer.
  if (setup.parts != nullptr) return WriteModernLine(*setup.parts, setup.codepage, values, out);
  if (setup.form != nullptr) {
    WriteModernLine(*setup.plan, *setup.form, setup.codepage, values, out);
    return false;  // the cells form: not told
  }
  if (setup.outputFormat == kOutputSdf) return WriteSdfLine(*setup.program, values, out);
  return WriteCdfLine(*setup.program, values, out);
}

LineValues GatherLineValues(const LineSetup& setup, const DrawingContext& context,
                            const InsertSnapshot& insert, const std::vector<AttributeValue>& found,
                            std::string_view* attributes, bool* present) {
  LineValues values;
  values.drawingName = setup.drawingName;
  values.drawingPath = setup.drawingPath;
  values.blockName = NameAt(&context.blockNames, insert.blockIndex);
  values.layerName = NameAt(&context.layerNames, insert.layerIndex);
  values.handle = TextOf(insert.handleText, sizeof insert.handleText);
  values.insert = &insert;
  // The attribute values, each up to its terminator; a column without a value is empty.
  const size_t columns = setup.plan->attributeColumns;
  // With 5 columns and 3 values found, columns 0 to 2 are filled here and 3 and 4 below.
  const size_t known = std::min(columns, found.size());
  const AttributeValue* const value = found.data();
  for (size_t column = 0; column < known; ++column) {
    attributes[column] = std::string_view(value[column].text, value[column].length);
    present[column] = value[column].present;
  }
  // The arrays are used again for later lines, so unfilled columns would still show an earlier
  // insertion's values.
  for (size_t column = known; column < columns; ++column) {
    attributes[column] = std::string_view();
    present[column] = false;
  }
  values.attributes = attributes;
  values.present = present;
  return values;
}

namespace {

/// Writes the line of `values` by `setup` and hands it to the context's extract bytes.
void WriteRecordOf(DrawingContext* context, const LineSetup& setup, const LineValues& values) {
  // The reports of a line come after it: only a line with a number read the long way can have
  // any.
  if (!WriteLine(setup, values, &context->lineBytes) && setup.reportNumbers)
    NoteNumberReports(*setup.plan, values, &context->numberReported, &context->numberReports);
  TakeLine(context);
  context->fieldWritten = setup.plan->fields.empty() ? 0 : 1;
}

}  // namespace

void WriteExtractRecord(DrawingContext* context, const LinePlan& plan) {
  const LineSetup setup = MakeLineSetup(context, plan);
  // The views of the attribute values made anew from them, in the context's room for them.
  std::vector<std::string_view>& texts = context->lineAttributeTexts;
  // The size of the texts stands for both arrays, so they must grow together; they are not shrunk
  // for a smaller plan.
  if (texts.size() < plan.attributeColumns) {
    texts.resize(plan.attributeColumns);
    context->lineAttributesPresent = std::make_unique<bool[]>(plan.attributeColumns);
  }
  WriteRecordOf(context, setup,
                GatherLineValues(setup, *context, context->insertSnapshot, context->attributeValues,
                                 texts.data(), context->lineAttributesPresent.get()));
}

void WritePassLine(DrawingContext* context) {
  // The plan is looked at for the first line only; a changed template or form has no effect until
  // passLineSetupMade is false again.
  if (!context->passLineSetupMade) {
    context->passLineSetup = MakeLineSetup(context, context->lineTemplate->plan);
    context->passLineSetupMade = true;
  }
  const LineSetup& setup = context->passLineSetup;
  const InsertSnapshot& insert = context->insertSnapshot;
  // The attribute values as the matching keeps their views, one per column.
  LineValues values;
  values.drawingName = setup.drawingName;
  values.drawingPath = setup.drawingPath;
  values.blockName = NameAt(&context->blockNames, insert.blockIndex);
  values.layerName = NameAt(&context->layerNames, insert.layerIndex);
  values.handle = std::string_view(insert.handleText, insert.handleLength);
  values.insert = &insert;
  // The views are taken as they stand, so both arrays must already cover every attribute column of
  // the plan.
  values.attributes = context->lineAttributeTexts.data();
  values.present = context->lineAttributesPresent.get();
  WriteRecordOf(context, setup, values);
}

void WriteTextField(DrawingContext* context, const char* text, int16_t width) {
  const size_t fieldWidth = FieldWidth(width);
  // At most fieldWidth characters are looked at, so a text filling the width needs no terminator.
  const std::string_view shown = TextOf(text, fieldWidth);
  if (context->outputFormat == kOutputSdf) {
    AppendSdfText(&context->lineBytes, shown, fieldWidth);
  } else {
    AppendCdfText(&context->lineBytes, RunMarks(context), context->fieldWritten != 1, shown,
                  fieldWidth);
  }
  TakeLine(context);
}

void WriteNumberField(DrawingContext* context, double value, int16_t width, int16_t precision) {
  // Precision 12 becomes 10 and -1 becomes 0, the range the number formatters take.
  const int places = std::clamp<int>(precision, 0, kMaxPrecision);
  if (context->outputFormat == kOutputSdf) {
    AppendSdfNumber(&context->lineBytes, value, FieldWidth(width), places);
  } else {
    AppendCdfNumber(&context->lineBytes, RunMarks(context), context->fieldWritten != 1, value,
                    places);
  }
  TakeLine(context);
}
