// The modern command line's run, step by step: options, template, PATHs, output, drawings,
// warnings, summary.
#include "run/modern_run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "dos/file_stream.h"
#include "dwg/drawing_reader.h"
#include "extract/codepage.h"
#include "extract/csv_jsonl_text.h"
#include "extract/drawing_context.h"
#include "extract/drawing_engine.h"
#include "extract/drawing_pass.h"
#include "extract/drawing_reports.h"
#include "extract/inventory_text.h"
#include "extract/modern_record_writer.h"
#include "extract/number_text.h"
#include "extract/starter_template.h"
#include "extract/tag_inventory.h"
#include "host/console_text.h"
#include "host/host_file.h"
#include "host/host_file_system.h"
#include "host/open_files.h"
#include "host/path_patterns.h"
#include "host/safe_output.h"
#include "host/terminal.h"
#include "run/modern_options.h"
#include "run/run_report.h"
#include "select/host_drawings.h"
#include "template/line_plan.h"
#include "template/modern_template.h"
#include "template/template.h"
#include "xlsx/xlsx_output.h"
#include "xlsx/xlsx_workbook.h"

namespace {

/// What the xlsx output cut of one column's values in the drawing being taken back.
struct ColumnCuts {
  uint64_t lines = 0;
  size_t mostCharacters = 0;
};

/// Everything the run keeps from its start to its end.
struct ModernRun : ResultSink {
  bool TakeMessage(const std::string&) override { return true; }  // none are submitted
  bool TakeLines(DrawingContext* drawing) override;
  bool TakeDrawing(DrawingContext* drawing, DrawingOutcome outcome) override;

  ModernOptions options;
  ModernTemplate templateLines;
  int16_t outputFormat = kOutputSdf;  // sdf or cdf, the form of the lines when no csv or jsonl
  ModernLineForm lineForm;
  HostDrawingSearch search;
  SafeOutput output;
  RunCounts counts;
  ProgressLine progress;
  std::vector<bool> columnMatched;  // per attribute column: an attribute matched it
  TagInventory inventory;           // --tags: the tags of the drawings read so far
  bool drawingSkipped = false;      // a drawing skipped or damaged
  bool valueChanged = false;        // a value of an N column was no number
  bool tagUnmatched = false;        // a tag of the template, or a --block, matched nothing
  std::string starterSummary;       // what the starter template holds, once written
  std::string outputKept;           // why the output was left as it was
  bool listEmpty = false;           // a --files-from list named no PATH
  bool codepageMissed = false;      // a drawing records a code page that is not converted
  // -f xlsx (and --tags -f xlsx)
  XlsxOutput xlsx;
  std::vector<std::string> xlsxColumnNames;  // per cell of a line: its column's name
  std::vector<ModernCell> lineCells;
  std::vector<XlsxCell> xlsxCells;
  std::vector<ColumnCuts> columnCuts;  // per cell of a line, for the drawing being taken back
  std::chrono::steady_clock::time_point start;
};

bool IsLineForm(ExtractForm form) {
  return form == ExtractForm::kCsv || form == ExtractForm::kJsonLines || form == ExtractForm::kXlsx;
}

/// Whether the run writes an xlsx workbook: the extract, or the tag inventory.
bool WritesXlsx(const ModernOptions& options) {
  return options.tags
             ? options.inventoryForm == InventoryForm::kXlsx && options.starterTemplatePath.empty()
             : options.form == ExtractForm::kXlsx;
}

/// A line on the error stream, after the progress line is taken off it; the names and tags in
/// it are shown with their control characters escaped.
void Say(ModernRun* run, const std::string& text) {
  ClearProgress(&run->progress);
  WriteStandardText(stderr, "tagsift: " + ShownText(text) + "\n");
}

void Warn(ModernRun* run, const std::string& text) { Say(run, "warning: " + text); }

int UsageError(const std::string& text) {
  WriteStandardText(
      stderr, "tagsift: " + ShownText(text) + "\nTry 'tagsift --help' for more information.\n");
  return kModernStatusFailed;
}

/// Reads the template and sets the line form; false after reporting why nothing can be extracted.
bool ReadTheTemplate(ModernRun* run) {
  const ModernOptions& options = run->options;
  const bool cdf = options.form == ExtractForm::kCdf;
  // The classic forms take the classic settings lines (which sdf does not use); csv and jsonl
  // have their own delimiter and quote.
  if (!ReadModernTemplate(options.templatePath, !IsLineForm(options.form), &run->templateLines)) {
    Say(run, "cannot open template " + options.templatePath + ": " + OpenErrorText());
    return false;
  }
  for (const std::string& warning : run->templateLines.warnings) {
    Warn(run, options.templatePath + ":" + warning);
  }
  if (run->templateLines.lines.columns.empty()) {
    Say(run, "template " + options.templatePath +
                 " names no attribute tag, so no line could be written");
    return false;
  }
  run->outputFormat = cdf ? kOutputCdf : kOutputSdf;
  run->lineForm.jsonLines = options.form == ExtractForm::kJsonLines;
  run->lineForm.cells = options.form == ExtractForm::kXlsx;
  run->lineForm.delimiter = options.delimiter;
  run->lineForm.codepage = options.codepage;
  run->lineForm.escapeFormulas = options.escapeFormulas;
  run->lineForm.drawingsOwnCodepage = options.codepageAuto;
  run->lineForm.fieldNames = run->templateLines.fieldNames;
  run->lineForm.fieldShown = run->templateLines.fieldShown;
  run->columnMatched.assign(run->templateLines.lines.columns.size(), false);
  return true;
}

/// The file the run writes: the extract, the tag inventory or the starter template.
const std::string& OutputPath(const ModernRun& run) {
  const ModernOptions& options = run.options;
  return options.starterTemplatePath.empty() ? options.outputPath : options.starterTemplatePath;
}

/// What a run that fails leaves of its output: a file stays as it was, standard output (or
/// another descriptor named as a file) keeps what it took.
const char* NothingWritten(const ModernRun& run) {
  return OutputPath(run) == "-" || run.output.descriptor ? "" : "; nothing written";
}

/// What the output would replace when it is the template or a drawing; "" when neither.
std::string WhatTheOutputIs(const ModernRun& run) {
  HostStatus output, other;
  const std::string& path = OutputPath(run);
  if (path == "-" || !HostStatusOf(path, &output)) return "";
  if (output.type != HostEntryType::kFile) return "";
  auto same = [&](const HostStatus& status) {
    return status.device == output.device && status.inode == output.inode;
  };
  if (HostStatusOf(run.options.templatePath, &other) && same(other)) return "the template";
  for (const HostDrawing& drawing : run.search.drawings) {
    if (drawing.device == output.device && drawing.inode == output.inode) {
      return "the drawing " + drawing.path;
    }
  }
  return "";
}

/// Whether a csv output begins with the byte order mark: by default in a regular file named by
/// -o, never on standard output, a pipe or a device, and only before a header.
bool WantsByteOrderMark(const ModernRun& run, bool header) {
  switch (run.options.byteOrderMark) {
    case ByteOrderMark::kAlways:
      return true;
    case ByteOrderMark::kNever:
      return false;
    case ByteOrderMark::kAuto:
      break;
  }
  return header && OutputPath(run) != "-" && SafeOutputIsFile(run.output);
}

/// The extract's columns as the xlsx table has them: the fields csv writes, with their header
/// names, numbers with their decimal places.
std::vector<XlsxColumn> ExtractColumns(ModernRun* run) {
  std::vector<XlsxColumn> columns;
  const ModernLineForm& form = run->lineForm;
  for (size_t field = 0; field < form.fieldNames.size(); ++field) {
    if (field < form.fieldShown.size() && !form.fieldShown[field]) continue;
    XlsxColumn column;
    AppendAsUtf8(form.fieldNames[field], form.codepage, &column.name);
    const LinePlan& plan = run->templateLines.lines.plan;
    if (field < plan.fields.size()) {
      const PlannedField& planned = plan.fields[field];
      column.number = planned.source == FieldSource::kInsertNumber ||
                      planned.source == FieldSource::kAttributeNumber;
      column.precision = planned.precision;
    }
    run->xlsxColumnNames.push_back(column.name);
    columns.push_back(std::move(column));
  }
  return columns;
}

/// Starts the xlsx workbook, which is binary: written to a file or a pipe, never to a terminal.
/// False after reporting why it cannot be.
bool OpenTheWorkbook(ModernRun* run) {
  if (run->output.standardOutput && StandardOutputIsTerminal()) {
    Say(run, "xlsx is not written to a terminal: name a file with -o, or send it to a pipe");
    return false;
  }
  std::vector<XlsxColumn> columns;
  if (run->options.tags) {
    for (size_t column = 0; column < kInventoryColumns; ++column) {
      columns.push_back({InventoryColumnName(column), InventoryColumnIsCount(column), 0});
    }
  } else {
    columns = ExtractColumns(run);
  }
  run->columnCuts.assign(columns.size(), ColumnCuts{});
  if (!OpenXlsxOutput(&run->xlsx, run->options.tags ? "Tags" : "Lines", columns,
                      run->options.tags ? "insertions" : "lines")) {
    Say(run, "cannot write " + OutputPath(*run) + ": " + run->xlsx.error + NothingWritten(*run));
    return false;
  }
  return true;
}

/// Writes one row of the xlsx's first table; false (the error kept) when the workbook failed.
/// A sheet the table goes on to is told of.
bool AddWorkbookRow(ModernRun* run) {
  XlsxWriter& writer = run->xlsx.writer;
  const size_t sheets = XlsxTableSheets(writer);
  run->xlsx.cuts.clear();
  if (!AddXlsxRow(&writer, run->xlsxCells.data(), run->xlsxCells.size(), &run->xlsx.cuts)) {
    run->xlsx.error = writer.error;
    return false;
  }
  for (const XlsxCut& cut : run->xlsx.cuts) {
    ColumnCuts& cuts = run->columnCuts[cut.column];
    ++cuts.lines;
    cuts.mostCharacters = std::max(cuts.mostCharacters, cut.characters);
  }
  if (XlsxTableSheets(writer) > sheets) {
    const uint64_t rows = writer.sheetRows - 1;
    Say(run, "more " + std::string(run->options.tags ? "tags" : "lines") + " than a sheet holds (" +
                 GroupedCount(rows) + " below its header): those after " +
                 GroupedCount(rows * sheets) + " go on the sheet " +
                 (run->options.tags ? "Tags " : "Lines ") + std::to_string(sheets + 1));
  }
  return true;
}

/// The lines of cells in `bytes` as rows of the xlsx: each number as the csv writes it (its
/// digits read back), a number the sheet has none for (an infinity) as its text.
void WriteWorkbookLines(ModernRun* run, std::string_view bytes) {
  while (run->xlsx.error.empty() && TakeCellLine(&bytes, &run->lineCells)) {
    run->xlsxCells.assign(run->lineCells.size(), XlsxCell{});
    for (size_t at = 0; at < run->lineCells.size(); ++at) {
      const ModernCell& cell = run->lineCells[at];
      XlsxCell& out = run->xlsxCells[at];
      out.text = cell.text;
      if (cell.type == ModernCellType::kText) out.type = XlsxCellType::kText;
      if (cell.type == ModernCellType::kNumber) {
        out.number = AttributeNumber(cell.text);
        out.type = std::isfinite(cell.number) ? XlsxCellType::kNumber : XlsxCellType::kText;
      }
    }
    if (!AddWorkbookRow(run)) return;
  }
}

/// Reports the values of a drawing that the xlsx cut, one line per column.
void ReportCuts(ModernRun* run, const std::string& drawingPath) {
  for (size_t column = 0; column < run->columnCuts.size(); ++column) {
    ColumnCuts& cuts = run->columnCuts[column];
    if (cuts.lines == 0) continue;
    const std::string name = column < run->xlsxColumnNames.size() ? run->xlsxColumnNames[column]
                                                                  : std::string("a column");
    Warn(run, drawingPath + ": " + name + " has " + GroupedCount(cuts.mostCharacters) +
                  " characters, more than a cell holds (" + GroupedCount(kXlsxCellCharacters) +
                  "); cut to " + GroupedCount(kXlsxCellCharacters) + " in " +
                  Counted(cuts.lines, "line", "lines"));
    run->valueChanged = true;
    cuts = ColumnCuts{};
  }
}

/// Opens the output; false after reporting why it cannot be written.
bool OpenTheOutput(ModernRun* run) {
  const std::string& path = OutputPath(*run);
  const std::string clash = WhatTheOutputIs(*run);
  if (!clash.empty()) {
    Say(run, "the output " + path + " is " + clash + "; nothing written");
    return false;
  }
  // A starter template never replaces a file, unless the user says so.
  const bool keepExisting =
      !run->options.starterTemplatePath.empty() && !run->options.force && path != "-";
  const bool opened =
      keepExisting ? OpenNewSafeOutput(&run->output, path) : OpenSafeOutput(&run->output, path);
  if (!opened) {
    Say(run, keepExisting && run->output.error == EEXIST
                 ? path + " exists; not replaced (--force replaces it)"
                 : "cannot create " + path + ": " + SafeOutputErrorText(run->output));
    return false;
  }
  if (WritesXlsx(run->options)) return OpenTheWorkbook(run);
  if (run->options.tags || run->options.form != ExtractForm::kCsv) return true;
  if (WantsByteOrderMark(*run, run->options.header)) {
    WriteSafeOutput(&run->output, kUtf8ByteOrderMark);
  }
  if (run->options.header) WriteSafeOutput(&run->output, CsvHeader(run->lineForm));
  return true;
}

/// Hands a drawing's extract bytes to the output: sdf and cdf lines with the classic line ends.
void WriteExtractBytes(ModernRun* run, DrawingContext* context) {
  std::string& bytes = context->extractBytes;
  if (run->lineForm.cells) {
    WriteWorkbookLines(run, bytes);
  } else if (IsLineForm(run->options.form)) {
    WriteSafeOutput(&run->output, bytes);
  } else {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16);
    for (size_t at = 0; at < bytes.size();) {
      const size_t end = std::min(bytes.find('\n', at), bytes.size());
      text.append(bytes, at, end - at);
      if (end < bytes.size()) text.append("\r\n");
      at = end + 1;
    }
    WriteSafeOutput(&run->output, text);
  }
  bytes.clear();
}

/// Reports a drawing that was skipped or is damaged.
void ReportOutcome(ModernRun* run, const DrawingContext& context, DrawingOutcome outcome,
                   uint64_t lines) {
  const std::string& path = context.drawingPath;
  const bool entitiesDamaged = context.damagedPart == DamagedPart::kEntities;
  switch (outcome) {
    case DrawingOutcome::kRead:
      if (!entitiesDamaged) return;
      ++run->counts.damaged;
      Say(run, EntityDamageReport(context, lines, run->options.tags));
      break;
    case DrawingOutcome::kStopped:
      return;
    case DrawingOutcome::kCannotOpen:
      ++run->counts.unreadable;
      Say(run, path + ": cannot be opened (" + context.openError + "); skipped");
      break;
    case DrawingOutcome::kOtherVersion:
      if (context.fileSize > 0 && HasVersionString(context.leadingBytes)) {
        ++run->counts.otherVersion;
      } else {
        ++run->counts.notDrawing;
      }
      Say(run, path + ": " + WhatTheFileIs(context) + "; skipped");
      break;
    case DrawingOutcome::kDamaged:
      ++run->counts.damaged;
      if (entitiesDamaged) {
        Say(run, EntityDamageReport(context, lines, run->options.tags));
      } else {
        Say(run, path + ": " + DamagedPartName(context.damagedPart) + "; skipped");
      }
      break;
    case DrawingOutcome::kOutOfMemory:
      // What the drawing needs is bounded by the drawing; memory that the host does not give
      // for one drawing is that drawing's fault as far as the run goes: the others are read.
      ++run->counts.unreadable;
      if (lines == 0) {
        Say(run, path + ": not enough memory to read it; skipped");
      } else {
        Say(run, path + (run->options.tags
                             ? ": not enough memory to read it all; the insertions before count"
                             : ": not enough memory to read it all; the lines before are kept"));
      }
      break;
  }
  run->drawingSkipped = true;
}

/// A drawing as the xlsx's drawings sheet lists it: read, damaged with where, or skipped with
/// why. False for a drawing whose reading was stopped.
bool DrawingRowOf(const DrawingContext& context, DrawingOutcome outcome, uint64_t lines,
                  XlsxDrawingRow* row) {
  row->path = context.drawingPath;
  row->lines = lines;
  const bool entitiesDamaged = context.damagedPart == DamagedPart::kEntities;
  switch (outcome) {
    case DrawingOutcome::kRead:
    case DrawingOutcome::kDamaged:
      if (entitiesDamaged) {
        row->status = "damaged";
        row->detail = WhereTheDamageIs(context.entityDamage);
      } else if (outcome == DrawingOutcome::kDamaged) {
        row->status = "skipped";
        row->detail = DamagedPartName(context.damagedPart);
      } else {
        row->status = "read";
      }
      return true;
    case DrawingOutcome::kCannotOpen:
      row->status = "skipped";
      row->detail = "cannot be opened (" + context.openError + ")";
      return true;
    case DrawingOutcome::kOtherVersion:
      row->status = "skipped";
      row->detail = WhatTheFileIs(context);
      return true;
    case DrawingOutcome::kOutOfMemory:
      row->status = lines == 0 ? "skipped" : "damaged";
      row->detail =
          lines == 0 ? "not enough memory to read it" : "not enough memory to read it all";
      return true;
    case DrawingOutcome::kStopped:
      break;
  }
  return false;
}

/// Reports the values of N columns that a drawing gave and that are no numbers, shown in the
/// drawing's code page.
void ReportNumbers(ModernRun* run, const DrawingContext& context, Codepage codepage) {
  for (const NumberReport& report : context.numberReports) {
    std::string value;
    AppendAsUtf8(report.value, codepage, &value);
    Warn(run, context.drawingPath + ": " + run->templateLines.lines.columns[report.column].tag +
                  " '" + value + "' is not a number; written as " + report.written);
    run->valueChanged = true;
  }
}

/// A drawing's context, ready for the engine.
std::unique_ptr<DrawingContext> PrepareDrawing(ModernRun* run, DrawingEngine* engine,
                                               const HostDrawing& drawing) {
  std::unique_ptr<DrawingContext> context = TakeDrawingContext(engine);
  context->drawingPath = drawing.path;
  context->openAsHostPath = true;
  context->extractDrawingName = HostDrawingName(drawing.path);
  context->collectTags = run->options.tags;
  context->lineTemplate = &run->templateLines.lines;
  context->outputFormat = run->outputFormat;
  context->reportNumbers = !run->options.tags;
  if (IsLineForm(run->options.form) && !run->options.tags) context->lineForm = &run->lineForm;
  // Read inline (one job), a piece of the drawing's lines is written at once: everything before
  // it is.
  context->handOverExtractBytes = [run](DrawingContext* full) {
    WriteExtractBytes(run, full);
    return run->output.error == 0 && run->xlsx.error.empty();
  };
  return context;
}

/// The code page of the drawing's texts; a page it records that is not converted is reported.
Codepage CodepageOfDrawing(ModernRun* run, const DrawingContext& context) {
  const ModernOptions& options = run->options;
  const char* recorded = DrawingCodePageName(context.drawingReader.header.codePage);
  const Codepage codepage = DrawingTextCodepage(options.codepageAuto, options.codepage, recorded);
  if (options.codepageAuto && recorded != nullptr && codepage == options.codepage) {
    Codepage named;
    if (!FindCodepage(recorded, &named) || named != codepage) {
      Warn(run, context.drawingPath + ": its code page " + recorded +
                    " is not converted here; its texts are read as " +
                    CodepageName(options.codepage));
      run->codepageMissed = true;
    }
  }
  return codepage;
}

/// Takes one finished drawing back: its last lines, its counts, its report, the progress.
void CommitDrawing(ModernRun* run, DrawingContext* context, DrawingOutcome outcome) {
  WriteExtractBytes(run, context);
  const bool textsRead = outcome == DrawingOutcome::kRead || outcome == DrawingOutcome::kDamaged;
  const Codepage codepage = textsRead ? CodepageOfDrawing(run, *context) : run->options.codepage;
  if (run->options.tags) {
    context->linesWritten = context->drawingTags.insertions;
    if (run->options.starterTemplatePath.empty()) {
      InventoryTextsAsUtf8(&context->drawingTags, codepage);
    }
    MergeDrawingTags(&run->inventory, context->drawingTags, context->extractDrawingName,
                     context->drawingPath);
  }
  run->counts.lines += context->linesWritten;
  for (size_t column = 0; column < context->columnMatched.size(); ++column) {
    if (context->columnMatched[column]) run->columnMatched[column] = true;
  }
  ++run->counts.done;
  ReportOutcome(run, *context, outcome, context->linesWritten);
  if (WritesXlsx(run->options)) {
    ReportCuts(run, context->drawingPath);
    XlsxDrawingRow row;
    if (DrawingRowOf(*context, outcome, context->linesWritten, &row)) {
      run->xlsx.drawings.push_back(std::move(row));
    }
  }
  if (outcome != DrawingOutcome::kStopped) ReportNumbers(run, *context, codepage);
  ShowProgress(&run->progress, run->counts, context->drawingPath);
}

// The engine's results, in the order the drawings were found. They are taken on after an output
// that takes no more, as far as the run has them (their reports are still shown).
bool ModernRun::TakeLines(DrawingContext* drawing) {
  WriteExtractBytes(this, drawing);
  return true;
}

bool ModernRun::TakeDrawing(DrawingContext* drawing, DrawingOutcome outcome) {
  CommitDrawing(this, drawing, outcome);
  return true;
}

/// Whether the reading goes on: not after an output that takes no more (a full disk, a closed
/// pipe), nor after the workbook failed.
bool GoingOn(const ModernRun& run) { return run.output.error == 0 && run.xlsx.error.empty(); }

/// Reads every drawing found through the engine, as many at once as -j (or TAGSIFT_JOBS, or the
/// processors) says; the results come back in the order the drawings were found. False after
/// reporting why the run cannot go on.
bool ReadDrawings(ModernRun* run) {
  DrawingEngine engine;
  int jobs = run->options.jobs;
  if (jobs == 0) {
    const JobsVariable variable = JobsFromEnvironment();
    jobs = variable.valid ? variable.jobs : ProcessorJobs();
    if (variable.set && !variable.valid) {
      Warn(run, "TAGSIFT_JOBS='" + variable.text + "' is not a number from 1 to " +
                    std::to_string(kMaxDrawingJobs) + "; " + std::to_string(jobs) +
                    " drawings are read at once");
    }
  }
  // No more workers than drawings; the file handles are counted only when there are two.
  const size_t found = run->search.drawings.size();
  jobs = std::min({jobs, kMaxDrawingJobs,
                   found > 1 ? static_cast<int>(std::min<size_t>(found, kMaxDrawingJobs)) : 1});
  if (jobs > 1) jobs = std::min(jobs, JobsTheFileHandlesAllow());
  if (!StartDrawingEngine(&engine, jobs)) {
    Say(run, "cannot start the threads that read the drawings");
    return false;
  }
  for (const HostDrawing& drawing : run->search.drawings) {
    TakeUntilRoom(&engine, run);
    if (!GoingOn(*run)) break;
    SubmitDrawing(&engine, PrepareDrawing(run, &engine, drawing));
    TakeResults(&engine, run, false);
  }
  while (GoingOn(*run) && TakeResults(&engine, run, true)) {
  }
  StopDrawingEngine(&engine);
  return true;
}

/// The tag inventory of the blocks asked for (every block when none is): a name that no block
/// has is reported.
TagInventory ChosenInventory(ModernRun* run) {
  if (run->options.blocks.empty()) return run->inventory;
  std::vector<std::string> unmatched;
  // The listed inventory holds UTF-8 already; the starter template's, the drawings' bytes.
  const Codepage codepage =
      run->options.starterTemplatePath.empty() ? Codepage::kUtf8 : run->options.codepage;
  TagInventory chosen =
      InventoryOfBlocks(run->inventory, run->options.blocks, codepage, &unmatched);
  for (const std::string& name : unmatched) {
    Warn(run, "--block " + name + ": no insertion of that block has attributes");
    run->tagUnmatched = true;
  }
  return chosen;
}

/// What the starter template holds, for the line that says where it went.
std::string StarterTemplateSummary(const StarterTemplate& starter, const std::string& path) {
  std::string summary =
      "wrote the starter template " + (path == "-" ? std::string("to standard output") : path) +
      ": BL:DWGNAME, BL:PATH, BL:NAME and " + Counted(starter.tagColumns, "tag", "tags");
  if (starter.numberColumns > 0) {
    summary += " (" + GroupedCount(starter.numberColumns) + " numeric)";
  }
  return summary + " of " + Counted(starter.blocks, "block", "blocks");
}

/// The tag inventory, or the starter template made from it, into the output; false when there is
/// nothing to write a template for.
bool WriteTheInventory(ModernRun* run) {
  const ModernOptions& options = run->options;
  const TagInventory inventory = ChosenInventory(run);
  if (options.starterTemplatePath.empty()) {
    switch (options.inventoryForm) {
      case InventoryForm::kTable:  // the texts are UTF-8 by now
        WriteSafeOutput(&run->output, InventoryTable(inventory, Codepage::kUtf8));
        break;
      case InventoryForm::kCsv: {
        const std::string csv = InventoryCsv(inventory, Codepage::kUtf8, options.escapeFormulas);
        const bool marked = csv.starts_with(kUtf8ByteOrderMark);
        WriteSafeOutput(&run->output,
                        std::string_view(csv).substr(marked && !WantsByteOrderMark(*run, true)
                                                         ? kUtf8ByteOrderMark.size()
                                                         : 0));
        break;
      }
      case InventoryForm::kJsonLines:
        WriteSafeOutput(&run->output, InventoryJsonl(inventory, Codepage::kUtf8));
        break;
      case InventoryForm::kXlsx:
        for (const std::vector<std::string>& row : InventoryRows(inventory, Codepage::kUtf8)) {
          run->xlsxCells.assign(row.size(), XlsxCell{});
          for (size_t column = 0; column < row.size(); ++column) {
            const bool count = InventoryColumnIsCount(column);
            run->xlsxCells[column] = {count ? XlsxCellType::kNumber : XlsxCellType::kText,
                                      row[column], count ? AttributeNumber(row[column]) : 0};
          }
          if (!AddWorkbookRow(run)) break;
        }
        ReportCuts(run, "the tag inventory");
        break;
    }
    return true;
  }
  if (inventory.entries.empty()) return false;
  const StarterTemplate starter = MakeStarterTemplate(inventory);
  for (const std::string& tag : starter.leftOut) {
    std::string shown;
    AppendAsUtf8(tag, options.codepage, &shown);
    Warn(run, "tag '" + shown + "' cannot be a template column; left out of " +
                  options.starterTemplatePath);
  }
  WriteSafeOutput(&run->output, starter.text);
  run->starterSummary = StarterTemplateSummary(starter, options.starterTemplatePath);
  return true;
}

/// The warnings of the end of the run: tags that matched nothing, no line at all.
void WarnAtTheEnd(ModernRun* run) {
  if (run->counts.done == 0) return;
  if (run->options.tags) {
    if (run->inventory.entries.empty()) {
      Warn(run, "no insertion in any drawing has an attribute");
    }
    return;
  }
  for (size_t column = 0; column < run->columnMatched.size(); ++column) {
    if (run->columnMatched[column] ||
        AnEarlierColumnHasTheTag(run->templateLines.lines.columns, column))
      continue;
    Warn(run, run->options.templatePath + ":" +
                  std::to_string(run->templateLines.columnLines[column]) + ": tag " +
                  run->templateLines.lines.columns[column].tag +
                  " matched no attribute in any drawing");
    run->tagUnmatched = true;
  }
  if (run->counts.lines == 0) {
    Warn(run, "no line written: no insertion has an attribute with a tag of the template");
  }
}

/// The bytes of the list file `path` ("-": standard input); false with `errorText` set when it
/// cannot be read whole.
bool ReadListFile(const std::string& path, std::string* text, std::string* errorText) {
  const bool standardInput = path == "-";
  const int handle = standardInput ? 0 : OpenHostFileForReading(path);
  if (handle < 0) {
    *errorText = std::strerror(errno);
    return false;
  }
  char piece[65536];
  int64_t got;
  while ((got = ReadHostFile(handle, piece, sizeof piece)) > 0) {
    text->append(piece, static_cast<size_t>(got));
  }
  if (got < 0) *errorText = std::strerror(errno);
  if (!standardInput) CloseHostFile(handle);
  return got == 0;
}

/// The PATHs of the command line with their wildcards expanded where the host's shell leaves
/// them (Windows); the lists keep their places among them.
void ExpandPathArguments(ModernOptions* options) {
  std::vector<std::string> expanded;
  size_t list = 0;
  for (size_t given = 0; given <= options->paths.size(); ++given) {
    for (; list < options->pathLists.size() && options->pathLists[list].position == given; ++list) {
      options->pathLists[list].position = expanded.size();
    }
    if (given == options->paths.size()) break;
    for (std::string& path : ExpandHostPathArgument(options->paths[given])) {
      expanded.push_back(std::move(path));
    }
  }
  options->paths = std::move(expanded);
}

/// Puts the PATHs of the --files-from lists among those of the command line; false after
/// reporting a list that cannot be read.
bool ReadPathLists(ModernRun* run) {
  ModernOptions& options = run->options;
  if (options.pathLists.empty()) return true;
  std::vector<std::vector<std::string>> listed;
  for (const PathList& list : options.pathLists) {
    const std::string shown = list.path == "-" ? "standard input" : list.path;
    std::string text, errorText;
    if (!ReadListFile(list.path, &text, &errorText)) {
      Say(run, "cannot read the list of PATHs " + shown + ": " + errorText);
      return false;
    }
    listed.push_back(SplitPathList(text, options.nulSeparated));
    if (listed.back().empty()) {
      Warn(run, "the list " + shown + " names no PATH");
      run->listEmpty = true;
    }
  }
  options.paths = MergePathLists(options, listed);
  options.pathLists.clear();
  return true;
}

/// Searches the PATHs a few hundred entries at a time, showing how far it has come and each
/// warning as it comes.
void SearchThePaths(ModernRun* run) {
  constexpr size_t kEntriesAtATime = 256;
  HostDrawingSearch& search = run->search;
  BeginHostDrawingSearch(&search, run->options.paths, run->options.includeBackups);
  size_t warned = 0;
  for (bool more = true; more;) {
    more = ContinueHostDrawingSearch(&search, kEntriesAtATime);
    for (; warned < search.warnings.size(); ++warned) Warn(run, search.warnings[warned]);
    ShowSearchProgress(&run->progress, search.drawings.size(), CurrentSearchFolder(search));
  }
  // The reading's first line is shown at once, in place of the search's.
  ClearProgress(&run->progress);
}

/// Leaves a file that the output would replace as it was, when the run wrote no line or a PATH
/// does not exist (a typing error, most likely), and keeps why in outputKept; false when the
/// output is to be finished.
bool KeepTheOldOutput(ModernRun* run) {
  const bool noLine = run->counts.lines == 0 && !run->options.headerOnly;
  if (!noLine && !run->search.pathMissing) return false;
  if (!SafeOutputReplacesAFile(run->output)) return false;  // written straight, or no file to keep
  AbandonSafeOutput(&run->output);
  const char* why = !noLine             ? "a PATH does not exist"
                    : run->options.tags ? "no insertion with attributes was read"
                                        : "no line was written";
  run->outputKept = OutputPath(*run) + " is left as it was, as " + why;
  return true;
}

int ExtractRun(ModernRun* run) {
  if (!run->options.codepageAuto && !CodepageAvailable(run->options.codepage)) {
    Say(run, std::string("code page ") + CodepageName(run->options.codepage) +
                 " cannot be converted on this system");
    return kModernStatusFailed;
  }
  if (run->options.tags) {
    run->counts.countsInsertions = true;
  } else if (!ReadTheTemplate(run)) {
    return kModernStatusFailed;
  }
  ExpandPathArguments(&run->options);
  if (!ReadPathLists(run)) return kModernStatusFailed;
  StartProgress(&run->progress, !run->options.quiet);
  if (!run->options.headerOnly) SearchThePaths(run);
  if (!OpenTheOutput(run)) return kModernStatusFailed;
  run->counts.found = run->search.drawings.size();
  if (!ReadDrawings(run)) {
    AbandonSafeOutput(&run->output);
    return kModernStatusFailed;
  }
  if (!run->xlsx.error.empty()) {
    AbandonSafeOutput(&run->output);
    Say(run, "cannot write the workbook " + OutputPath(*run) + ": " + run->xlsx.error +
                 NothingWritten(*run));
    return kModernStatusFailed;
  }
  ClearProgress(&run->progress);
  if (run->options.tags && !WriteTheInventory(run)) {
    AbandonSafeOutput(&run->output);
    Warn(run, "no tag found, so no template written to " + OutputPath(*run));
  } else if (KeepTheOldOutput(run)) {
    run->starterSummary.clear();
  } else if (WritesXlsx(run->options) &&
             (!run->xlsx.error.empty() ||
              !FinishXlsxOutput(&run->xlsx, [run](std::string_view bytes) {
                WriteSafeOutput(&run->output, bytes);
                return true;
              }))) {
    AbandonSafeOutput(&run->output);
    Say(run, "cannot write the workbook " + OutputPath(*run) + ": " + run->xlsx.error +
                 NothingWritten(*run));
    return kModernStatusFailed;
  } else if (!FinishSafeOutput(&run->output)) {
    const bool standardOutput = run->output.standardOutput;
    Say(run, "cannot write " +
                 (standardOutput ? std::string("standard output") : OutputPath(*run)) + ": " +
                 SafeOutputErrorText(run->output) + NothingWritten(*run));
    return kModernStatusFailed;
  }
  if (run->options.headerOnly) return kModernStatusComplete;
  WarnAtTheEnd(run);
  if (!run->outputKept.empty()) Warn(run, run->outputKept);
  if (run->xlsx.drawingPathsCut > 0) {
    Warn(run, "the sheet Drawings: " + Counted(run->xlsx.drawingPathsCut, "path", "paths") +
                  " longer than a cell holds (" + GroupedCount(kXlsxCellCharacters) +
                  " characters), cut to it");
    run->valueChanged = true;
  }
  if (!run->starterSummary.empty() && !run->options.quiet) Say(run, run->starterSummary);
  if (!run->options.quiet) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - run->start;
    Say(run, SummaryLine(run->counts, took.count()));
  }
  const bool incomplete = run->drawingSkipped || run->search.pathFailed || run->listEmpty ||
                          run->codepageMissed || run->counts.lines == 0 || run->tagUnmatched ||
                          run->valueChanged;
  return incomplete ? kModernStatusIncomplete : kModernStatusComplete;
}

}  // namespace

int RunModernCommandLine(int argc, char** argv) {
  ShowUtf8OnConsoles();
  auto run = std::make_unique<ModernRun>();
  run->start = std::chrono::steady_clock::now();
  std::string error;
  if (!ParseModernCommandLine(std::vector<std::string>(argv + 1, argv + argc), &run->options,
                              &error)) {
    return UsageError(error);
  }
  if (run->options.mode == ModernMode::kHelp) {
    WriteStandardText(stdout, ModernHelpText());
    return kModernStatusComplete;
  }
  if (run->options.mode == ModernMode::kVersion) {
    WriteStandardText(stdout, ModernVersionText());
    return kModernStatusComplete;
  }
  try {
    return ExtractRun(run.get());
  } catch (const std::bad_alloc&) {
    // What was being built is given back by now; the report takes no more memory than a line.
    ClearProgress(&run->progress);
    AbandonSafeOutput(&run->output);
    std::fprintf(stderr, "tagsift: not enough memory%s\n", NothingWritten(*run));
    return kModernStatusFailed;
  }
}
