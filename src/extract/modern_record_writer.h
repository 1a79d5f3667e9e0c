#pragma once
// The lines of the modern command line's csv and jsonl extracts: one per qualifying insertion,
// its fields those of the template in its order, texts turned into UTF-8 through the code page,
// numbers with the template's decimal places and no padding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "extract/codepage.h"
#include "extract/line_writer.h"
#include "template/line_plan.h"

/// How the csv and jsonl lines are written: read only while drawings are read.
struct ModernLineForm {
  bool jsonLines = false;                // jsonl; else csv
  char delimiter = ',';                  // csv: between fields
  Codepage codepage = kDefaultCodepage;  // for the drawing's texts; host names are UTF-8
  bool drawingsOwnCodepage = true;       // a drawing's texts in the page it records, if any
  std::vector<std::string> fieldNames;   // per template field: the header name and JSON key
  std::vector<bool> fieldShown;          // per template field: written (false for a field whose
                                         // name an earlier one has)
  bool escapeFormulas = false;           // csv: a text a spreadsheet would run gets an apostrophe
  // Typed cells (see TakeCellLine) in place of csv or jsonl text: for a caller of the library,
  // which formats them itself with AppendModernLine or hands them on.
  bool cells = false;
};

/// One field's value on the csv and jsonl lines.
enum class ModernCellType : uint8_t { kNothing, kText, kNumber };
struct ModernCell {
  ModernCellType type = ModernCellType::kNothing;
  std::string_view text;  // kText: UTF-8; kNumber: its digits, as the csv writes them
  double number = 0;      // kNumber
};

/// Appends one whole csv or jsonl line, with its line end, from the cells of its shown fields
/// (one per field that fieldShown does not hide), in the template's order: the same bytes
/// WriteModernLine writes.
void AppendModernLine(const ModernLineForm& form, const ModernCell* cells, size_t count,
                      std::string* line);

/// Takes the first line of cells that WriteModernLine wrote in the cells form off the front of
/// `bytes`; the cells' texts point into `bytes`. False when `bytes` holds no whole line.
bool TakeCellLine(std::string_view* bytes, std::vector<ModernCell>* cells);

/// The csv header: the field names, the line end.
std::string CsvHeader(const ModernLineForm& form);

/// What BL:DWGNAME writes on the modern command line: the file name of the host path
/// `hostPath` without its extension, whole.
std::string HostDrawingName(const std::string& hostPath);

/// The code page of the texts of a drawing whose header records the page index `recorded`.
Codepage DrawingCodepageOf(const ModernLineForm& form, int16_t recorded);

/// Writes one whole csv or jsonl line, with its line end (CR LF for csv, LF for jsonl), or the
/// cells of its shown fields (form.cells), from the line plan and the line's values, the drawing's
/// texts in `codepage`. An attribute the insertion does not carry is an empty csv field and JSON
/// null, in a C column and in an N column alike; so is a blank value (empty or white space) in an N
/// column, which holds no number.
void WriteModernLine(const LinePlan& plan, const ModernLineForm& form, Codepage codepage,
                     const LineValues& values, OutputBytes* out);

/// What every csv or jsonl line of one form and plan holds whatever its values, made once: the
/// fields written and, per field, the bytes before its value (the delimiter; in jsonl the comma,
/// the key, the colon and a text's opening quote, the line's brace before the first), and the
/// line's end.
struct ModernLineParts {
  /// Where a written field's value comes from.
  enum class Kind : uint8_t {
    kRun,          // no value: the first bytes of a longer run before the next step's
    kDrawingName,  // the texts that are no attribute's
    kDrawingPath,
    kBlockName,
    kLayerName,
    kHandle,
    kHostPath,         // the drawing's path where the host's separator is not "/"
    kAttributeText,    // `slot`: the attribute column
    kInsertNumber,     // `slot`: the number's InsertNumberOffset
    kAttributeNumber,  // `slot`: the attribute column
    kNothing,          // LEVEL and NUMBER
  };
  /// One step of a line: the bytes before a value, then where the value comes from and, for a
  /// number, its formatter.
  struct Step {
    Kind kind = Kind::kNothing;
    uint8_t runLength = 0;  // the bytes of `run` written, at most its size
    uint8_t precision = 0;  // of a number
    uint32_t slot = 0;
    FixedFormatter format = nullptr;
    char run[16] = {};
  };
  const ModernLineForm* form = nullptr;  // made for this form and plan; none: not made yet
  const LinePlan* plan = nullptr;
  std::vector<Step> steps;  // in order: one per field written, and the pieces of long runs
  char lineEnd[4] = {};     // with an empty jsonl line, its brace too
  uint8_t lineEndLength = 0;
  size_t room = 0;   // the most bytes a line writes besides its texts' own, with their slack
  uint64_t pad = 0;  // bytes that need no care in a text of the form, eight of them
  // The code page of the drawing's texts for the page index it records, looked up once while
  // the parts stay made for the form.
  bool codepageKnown = false;
  int16_t codepageRecorded = 0;
  Codepage drawingCodepage = kDefaultCodepage;
  LineProgram program;  // the SDF and CDF lines of a plan, made apart
};

/// Makes `parts` for `plan` and `form` (a form of csv or jsonl text, not cells).
void MakeModernLineParts(const LinePlan& plan, const ModernLineForm& form, ModernLineParts* parts);

/// MakeModernLineParts unless `parts` is made for them already.
inline void PrepareModernLineParts(const LinePlan& plan, const ModernLineForm& form,
                                   ModernLineParts* parts) {
  if (parts->form != &form || parts->plan != &plan) MakeModernLineParts(plan, form, parts);
}

/// DrawingCodepageOf, looked up once in `parts` while they are made for `form`.
Codepage DrawingCodepageOnce(const ModernLineForm& form, int16_t recorded, ModernLineParts* parts);

/// WriteModernLine for a csv or jsonl form, with the constant bytes of its lines made once. True
/// as WriteSdfLine: every attribute number of the line that was written came from its digits.
bool WriteModernLine(const ModernLineParts& parts, Codepage codepage, const LineValues& values,
                     OutputBytes* out);
