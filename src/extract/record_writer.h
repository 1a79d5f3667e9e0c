#pragma once
// The extract record writer: one line per qualifying insertion, each field in SDF (fixed width)
// or CDF (delimited, text quoted) form, appended to the drawing's extract bytes.
#include <cstdint>
#include <string_view>
#include <vector>

#include "extract/codepage.h"
#include "extract/line_writer.h"
#include "template/line_plan.h"

struct AttributeValue;
struct DrawingContext;
struct InsertSnapshot;
struct ModernLineForm;
struct ModernLineParts;
struct NumberReport;

/// What every line of one drawing is written with: the plan, the form and its constant parts,
/// the drawing's code page, its name and path. Made once per drawing; only read while its lines
/// are written.
struct LineSetup {
  const LinePlan* plan = nullptr;
  std::string_view drawingName;            // BL:DWGNAME's text
  std::string_view drawingPath;            // BL:PATH's text
  const ModernLineForm* form = nullptr;    // none: the classic SDF or CDF
  const ModernLineParts* parts = nullptr;  // csv and jsonl text
  const LineProgram* program = nullptr;    // SDF and CDF
  Codepage codepage = kDefaultCodepage;
  int16_t outputFormat = 0;
  CdfMarks marks;
  bool reportNumbers = false;
};

/// The setup of the context's lines by `plan` (the constant parts of a csv or jsonl line made in
/// the context).
LineSetup MakeLineSetup(DrawingContext* context, const LinePlan& plan);

/// Writes one whole line of `values` by `setup` at the end of `out`. True when every attribute
/// number of the line was written from its own digits (as WriteSdfLine tells): none of them
/// needs a report.
bool WriteLine(const LineSetup& setup, const LineValues& values, OutputBytes* out);

/// Adds to `reports` the values of N columns that are not numbers, each column's first only
/// (`reported` says which have one).
void NoteNumberReports(const LinePlan& plan, const LineValues& values, std::vector<bool>* reported,
                       std::vector<NumberReport>* reports);

/// The values of one line by `setup`: the drawing's name and path, the names of `insert` in
/// `context`'s drawing, its handle and place, and the texts of `found` as views in `attributes`
/// and `present` (room for setup.plan->attributeColumns each; a column without a value is empty
/// and not present).
LineValues GatherLineValues(const LineSetup& setup, const DrawingContext& context,
                            const InsertSnapshot& insert, const std::vector<AttributeValue>& found,
                            std::string_view* attributes, bool* present);

/// Appends one line to the drawing's extract bytes: one field per entry of `plan`, in order,
/// from its insertSnapshot, its name lists and its attribute values; then the line end.
void WriteExtractRecord(DrawingContext* context, const LinePlan& plan);

/// WriteExtractRecord by the setup of the drawing's lines, made at its first line and kept
/// until the next drawing's pass: for the lines of the pass, whose setup stays, and whose
/// attribute values ClearAttributeValues and MatchAttribute set with the views of them, and the
/// insertion's handle with its length (TakeInsertSnapshot).
void WritePassLine(DrawingContext* context);

/// Appends one text field of `width` characters (a negative width counts as 0): SDF filled with
/// blanks on the right, CDF quoted and preceded by the delimiter unless it is the line's first.
void WriteTextField(DrawingContext* context, const char* text, int16_t width);

/// Appends one number with `precision` decimal places (above 10 taken as 10, negative as 0):
/// SDF right-aligned in at least `width` characters, CDF after the delimiter and, unless the
/// value is negative, a blank; the first field of a line gets neither.
void WriteNumberField(DrawingContext* context, double value, int16_t width, int16_t precision);
