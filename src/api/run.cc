// Extract and Inventory: the sources searched, the drawings read through the drawing engine
// (several at once, taken back in the order they were found), every result handed to the sink.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include "api/parts.h"
#include "base/ascii_case.h"
#include "base/version.h"
#include "dwg/drawing_reader.h"
#include "extract/csv_jsonl_text.h"
#include "extract/drawing_context.h"
#include "extract/drawing_engine.h"
#include "extract/drawing_reports.h"
#include "extract/inventory_text.h"
#include "extract/starter_template.h"
#include "host/host_file_system.h"
#include "host/open_files.h"
#include "select/host_drawings.h"

namespace tagsift {

namespace {

/// One drawing to read: a host path found by the search, or bytes in memory.
struct Item {
  std::string path;
  const Source* bytes = nullptr;  // the source of bytes in memory
  int64_t size = -1;              // a host file's size as the search found it; -1: not known
};

/// The template of an inventory, which writes no lines.
const LineTemplate kNoTemplate;

/// Everything a run keeps from its start to its end.
struct Run {
  Sink* sink = nullptr;
  Sink quiet;                        // when the caller gives none
  bool tags = false;                 // the inventory: tags are taken instead of lines
  LineForm form = LineForm::kCells;  // how the lines are handed over
  int16_t classicForm = kOutputSdf;  // kSdf, kCdf: the form of the lines
  ModernLineForm lineForm;           // kCells, kCsv, kJsonl: the form of the lines
  const LineTemplate* lineTemplate = &kNoTemplate;  // the template's, for an extraction
  std::vector<int> columnLines;
  std::vector<bool> columnMatched;
  ::TagInventory inventory;      // the tags as the drawings hold them
  ::TagInventory inventoryText;  // the same, each drawing's texts in UTF-8 through its code page
  bool codepageMissed = false;   // a drawing records a code page that is not converted
  std::span<const Source> sources;
  const Settings* settings = nullptr;
  HostStatus output;         // the file Settings::output names, when it is one
  size_t nextSource = 0;     // the next source the search takes
  HostDrawingSearch search;  // of the host paths from one source on
  bool searching = false;    // that search goes on
  bool foundSaid = false;    // the sink was told how many drawings there are
  bool pathFailed = false;
  bool drawingSkipped = false;
  bool valueChanged = false;  // a value of an N column was no number
  bool tagUnmatched = false;  // a tag of the template matched nothing
  bool stopped = false;       // the sink asked to stop
  Status fatal;               // why the run ended, when it did
  Summary counts;
  DrawingReport report;  // the last drawing's
  std::vector<ModernCell> cells;
  std::vector<Cell> lineCells;
};

Status Fatal(StatusCode code, std::string text) {
  return MakeStatus(Severity::kFatal, code, std::move(text));
}

bool Warn(Run* run, StatusCode code, std::string text, int line = 0) {
  if (!run->sink->Warning(MakeStatus(Severity::kWarn, code, std::move(text), line))) {
    run->stopped = true;
  }
  return !run->stopped;
}

/// A drawing to read as the search found it, with the warnings it met before it.
struct FoundItem {
  std::vector<std::string> warnings;
  Item item;
  uint64_t device = 0;  // the identity of a host file
  uint64_t inode = 0;
  bool found = false;  // false: the search ended after the warnings
};

/// The next drawing of the sources: consecutive host paths are searched as the command line
/// searches its PATHs (as one search, so that their order and reports are the command line's),
/// bytes in memory taking their place among them. The sink hears how far the search has come,
/// now and then while it finds nothing and at each drawing.
FoundItem SearchOn(Run* run) {
  constexpr size_t kEntriesAtATime = 256;
  FoundItem next;
  while (!run->stopped) {
    if (run->searching) {
      HostDrawing drawing;
      const SearchStep step = NextHostDrawing(&run->search, &drawing, kEntriesAtATime);
      next.warnings.insert(next.warnings.end(), run->search.warnings.begin(),
                           run->search.warnings.end());
      run->search.warnings.clear();
      if (step != SearchStep::kDone) {
        const uint64_t found = run->counts.found + (step == SearchStep::kDrawing ? 1 : 0);
        if (!run->sink->Searching(found, CurrentSearchFolder(run->search))) run->stopped = true;
      }
      if (step == SearchStep::kGoingOn) continue;
      if (step == SearchStep::kDrawing) {
        next.item.path = std::move(drawing.path);
        next.item.size = drawing.size;
        next.device = drawing.device;
        next.inode = drawing.inode;
        next.found = true;
        break;
      }
      run->searching = false;
      run->pathFailed = run->pathFailed || run->search.pathFailed;
      run->counts.pathMissing = run->counts.pathMissing || run->search.pathMissing;
      run->search = HostDrawingSearch{};
    }
    if (run->nextSource == run->sources.size()) break;
    const Source& source = run->sources[run->nextSource];
    if (source.inMemory) {
      ++run->nextSource;
      next.item = {source.name, &source};
      next.found = true;
      break;
    }
    std::vector<std::string_view> paths;  // the sources', which outlive the run
    for (; run->nextSource < run->sources.size() && !run->sources[run->nextSource].inMemory;
         ++run->nextSource) {
      paths.push_back(run->sources[run->nextSource].name);
    }
    BeginHostDrawingSearch(&run->search, std::move(paths), run->settings->bak);
    run->searching = true;
  }
  if (next.found) ++run->counts.found;
  return next;
}

/// Whether the search of the sources goes on.
bool Searching(const Run& run) { return run.searching || run.nextSource < run.sources.size(); }

/// Tells the sink how many drawings there are.
void SayFound(Run* run, uint64_t found) {
  if (!run->stopped && !run->sink->Found(found)) run->stopped = true;
}

/// Hands the sink the drawing's lines so far: as bytes, or as lines of cells; false once the
/// sink says stop.
bool DeliverLines(Run* run, DrawingContext* context) {
  std::string& lines = context->extractBytes;
  if (run->form != LineForm::kCells) {
    if (lines.empty()) return !run->stopped;
    // The classic forms' lines come with their CR LF ends (crlfLineEnds).
    if (!run->sink->Lines(lines)) run->stopped = true;
    lines.clear();
    return !run->stopped;
  }
  std::string_view bytes = lines;
  while (!run->stopped && TakeCellLine(&bytes, &run->cells)) {
    run->lineCells.resize(run->cells.size());
    for (size_t index = 0; index < run->cells.size(); ++index) {
      const ModernCell& cell = run->cells[index];
      Cell& out = run->lineCells[index];
      out.type = cell.type == ModernCellType::kText     ? CellType::kText
                 : cell.type == ModernCellType::kNumber ? CellType::kNumber
                                                        : CellType::kAbsent;
      out.text = cell.text;
      out.number = cell.number;
    }
    if (!run->sink->Line(run->lineCells)) run->stopped = true;
  }
  context->extractBytes.clear();
  return !run->stopped;
}

/// The report of a finished drawing, as the command line words it, in run->report (whose
/// texts keep their room from drawing to drawing).
const DrawingReport& ReportOf(Run* run, const DrawingContext& context, DrawingOutcome outcome) {
  DrawingReport& report = run->report;
  report.path.assign(context.drawingPath);
  report.state = DrawingState::kRead;
  report.reason.clear();
  report.text.clear();
  report.lines = context.linesWritten;
  const bool entitiesDamaged = context.damagedPart == DamagedPart::kEntities;
  auto skipped = [&](std::string reason) {
    report.state = DrawingState::kSkipped;
    report.reason = std::move(reason);
    report.text = report.path + ": " + report.reason + "; skipped";
  };
  auto damagedEntities = [&] {
    ++run->counts.damaged;
    report.state = DrawingState::kDamaged;
    report.reason = WhereTheDamageIs(context.entityDamage);
    report.text = EntityDamageReport(context, report.lines, run->tags);
  };
  switch (outcome) {
    case DrawingOutcome::kRead:
      if (entitiesDamaged) damagedEntities();
      break;
    case DrawingOutcome::kStopped:
      break;
    case DrawingOutcome::kCannotOpen:
      ++run->counts.unreadable;
      skipped("cannot be opened (" + context.openError + ")");
      break;
    case DrawingOutcome::kOtherVersion:
      if (context.fileSize > 0 && HasVersionString(context.leadingBytes)) {
        ++run->counts.otherVersion;
      } else {
        ++run->counts.notDrawing;
      }
      skipped(WhatTheFileIs(context));
      break;
    case DrawingOutcome::kDamaged:
      if (entitiesDamaged) {
        damagedEntities();
      } else {
        ++run->counts.damaged;
        skipped(DamagedPartName(context.damagedPart));
      }
      break;
    case DrawingOutcome::kOutOfMemory:
      // What the drawing needs is bounded by the drawing; memory that the host does not give
      // for one drawing is that drawing's fault as far as the run goes: the others are read.
      ++run->counts.unreadable;
      if (report.lines == 0) {
        skipped("not enough memory to read it");
      } else {
        report.state = DrawingState::kDamaged;
        report.reason = "not enough memory to read it all";
        report.text = report.path + ": " + report.reason +
                      (run->tags ? "; the insertions before count" : "; the lines before are kept");
      }
      break;
  }
  if (report.state != DrawingState::kRead) run->drawingSkipped = true;
  return report;
}

/// Warns of the values of N columns that a drawing gave and that are no numbers, shown in the
/// drawing's code page.
void ReportNumbers(Run* run, const DrawingContext& context, Codepage codepage) {
  for (const NumberReport& number : context.numberReports) {
    std::string value;
    AppendAsUtf8(number.value, codepage, &value);
    Warn(run, StatusCode::kNotANumber,
         context.drawingPath + ": " + run->lineTemplate->columns[number.column].tag + " '" + value +
             "' is not a number; written as " + number.written);
    run->valueChanged = true;
  }
}

/// The code page of the drawing's texts; a page it records that is not converted is reported.
Codepage CodepageOfDrawing(Run* run, const DrawingContext& context) {
  const ModernLineForm& form = run->lineForm;
  const char* recorded = DrawingCodePageName(context.drawingReader.header.codePage);
  const Codepage codepage = DrawingTextCodepage(form.drawingsOwnCodepage, form.codepage, recorded);
  if (form.drawingsOwnCodepage && recorded != nullptr && codepage == form.codepage) {
    Codepage named;
    if (!FindCodepage(recorded, &named) || named != codepage) {
      Warn(run, StatusCode::kCodepage,
           context.drawingPath + ": its code page " + recorded +
               " is not converted here; its texts are read as " + CodepageName(form.codepage));
      run->codepageMissed = true;
    }
  }
  return codepage;
}

/// A drawing's context, ready for the engine.
std::unique_ptr<DrawingContext> PrepareDrawing(Run* run, DrawingEngine* engine, const Item& item) {
  std::unique_ptr<DrawingContext> context = TakeDrawingContext(engine);
  context->drawingPath = item.path;
  context->openAsHostPath = true;
  context->foundSize = item.size;
  if (item.bytes != nullptr) {
    context->inMemory = true;
    context->memoryBytes = reinterpret_cast<const unsigned char*>(item.bytes->bytes.data());
    context->memorySize = item.bytes->bytes.size();
  }
  context->extractNameFrom = DrawingNameFrom::kHostPath;  // taken by the pass
  context->collectTags = run->tags;
  context->lineTemplate = run->lineTemplate;
  context->reportNumbers = !run->tags;
  context->outputFormat = run->classicForm;
  context->crlfLineEnds = run->form == LineForm::kSdf || run->form == LineForm::kCdf;
  if (!run->tags && run->form != LineForm::kSdf && run->form != LineForm::kCdf) {
    context->lineForm = &run->lineForm;
  }
  // Read inline (one job), a piece of the drawing's lines is delivered at once.
  context->handOverExtractBytes = [run](DrawingContext* full) { return DeliverLines(run, full); };
  return context;
}

/// Takes one finished drawing back: its last lines, its counts, its report.
void CommitDrawing(Run* run, DrawingContext* context, DrawingOutcome outcome) {
  DeliverLines(run, context);
  if (run->stopped) return;
  const bool textsRead = outcome == DrawingOutcome::kRead || outcome == DrawingOutcome::kDamaged;
  const Codepage codepage = textsRead ? CodepageOfDrawing(run, *context) : run->lineForm.codepage;
  if (run->tags) {
    context->linesWritten = context->drawingTags.insertions;
    MergeDrawingTags(&run->inventory, context->drawingTags, context->extractDrawingName,
                     context->drawingPath);
    InventoryTextsAsUtf8(&context->drawingTags, codepage);
    MergeDrawingTags(&run->inventoryText, context->drawingTags, context->extractDrawingName,
                     context->drawingPath);
  }
  run->counts.lines += context->linesWritten;
  for (size_t column = 0; column < context->columnMatched.size(); ++column) {
    if (context->columnMatched[column]) run->columnMatched[column] = true;
  }
  ++run->counts.done;
  if (outcome == DrawingOutcome::kStopped) return;
  if (!run->sink->Drawing(ReportOf(run, *context, outcome))) run->stopped = true;
  if (!run->stopped) ReportNumbers(run, *context, codepage);
}

bool GoingOn(const Run& run) { return !run.stopped && !run.fatal.fatal(); }

/// The engine's results, handed to the caller's sink in the order of the drawings; none once the
/// sink said stop.
struct RunResults : ResultSink {
  explicit RunResults(Run* run) : run(run) {}
  bool TakeMessage(const std::string& text) override {  // a warning of the search, or its end
    if (GoingOn(*run)) {
      if (text.empty()) {
        SayFound(run, run->counts.found);
      } else {
        Warn(run, StatusCode::kPath, text);
      }
    }
    return GoingOn(*run);
  }
  bool TakeLines(DrawingContext* drawing) override {
    if (GoingOn(*run)) DeliverLines(run, drawing);
    return GoingOn(*run);
  }
  bool TakeDrawing(DrawingContext* drawing, DrawingOutcome outcome) override {
    if (GoingOn(*run)) CommitDrawing(run, drawing, outcome);
    return GoingOn(*run);
  }
  Run* run;
};

/// Hands the drawing found, and the warnings before it, to the engine in their order. A drawing
/// that is the file the output goes to ends the run before it is read.
void Submit(Run* run, DrawingEngine* engine, RunResults* results, FoundItem* next) {
  for (std::string& warning : next->warnings) {
    results->stopped = !GoingOn(*run);
    TakeUntilRoom(engine, results);
    if (!GoingOn(*run)) return;
    SubmitMessage(engine, std::move(warning));
  }
  results->stopped = !GoingOn(*run);
  TakeUntilRoom(engine, results);
  if (!GoingOn(*run)) return;
  if (!next->found) {
    // The end of the search, in its place: after the last drawing found.
    if (!run->foundSaid) SubmitMessage(engine, "");
    return;
  }
  if (next->item.bytes == nullptr && run->output.type == HostEntryType::kFile &&
      next->device == run->output.device && next->inode == run->output.inode) {
    TakeAllResults(engine, results);
    if (!run->stopped) {
      run->fatal = Fatal(StatusCode::kOutput, "the output " + run->settings->output +
                                                  " is the drawing " + next->item.path);
    }
    return;
  }
  SubmitDrawing(engine, PrepareDrawing(run, engine, next->item));
  results->stopped = !GoingOn(*run);
  TakeResults(engine, results, false);
}

/// Reads every drawing through the engine as the search finds it; false when the run cannot go
/// on.
bool ReadDrawings(Run* run, int jobs) {
  // Bytes in memory alone are counted at once; drawings searched for once the search has ended.
  if (std::all_of(run->sources.begin(), run->sources.end(),
                  [](const Source& source) { return source.inMemory; })) {
    SayFound(run, run->sources.size());
    run->foundSaid = true;
  }
  // What the search says before its first drawing comes first.
  std::vector<FoundItem> ahead;
  ahead.push_back(SearchOn(run));
  for (const std::string& warning : ahead.back().warnings) Warn(run, StatusCode::kPath, warning);
  ahead.back().warnings.clear();
  DrawingEngine engine;
  if (jobs <= 0) {
    const JobsVariable variable = JobsFromEnvironment();
    jobs = variable.valid ? variable.jobs : ProcessorJobs();
    if (variable.set && !variable.valid) {
      Warn(run, StatusCode::kSetting,
           "TAGSIFT_JOBS='" + variable.text + "' is not a number from 1 to " +
               std::to_string(kMaxDrawingJobs) + "; " + std::to_string(jobs) +
               " drawings are read at once");
    }
  }
  // No more workers than drawings (looked ahead for as far as there can be workers); the file
  // handles are counted only when there are two.
  jobs = std::min(jobs, kMaxDrawingJobs);
  const int runJobs = jobs;
  while (ahead.back().found && ahead.size() < static_cast<size_t>(jobs) && !run->stopped) {
    ahead.push_back(SearchOn(run));
  }
  const size_t found = ahead.size() - (ahead.back().found ? 0 : 1);
  jobs = std::min(jobs, found > 1 ? static_cast<int>(found) : 1);
  if (jobs > 1) jobs = std::min(jobs, JobsTheFileHandlesAllow());
  if (!StartDrawingEngine(&engine, jobs)) {
    run->fatal = Fatal(StatusCode::kThreads, "cannot start the threads that read the drawings");
    return false;
  }
  engine.lineJobs = runJobs;  // a big drawing's insertions may be read on them all
  RunResults results(run);
  for (FoundItem& next : ahead) {
    if (!GoingOn(*run)) break;
    Submit(run, &engine, &results, &next);
  }
  ahead.clear();
  while (GoingOn(*run) && Searching(*run)) {
    FoundItem next = SearchOn(run);
    Submit(run, &engine, &results, &next);
  }
  results.stopped = !GoingOn(*run);
  TakeAllResults(&engine, &results);
  StopDrawingEngine(&engine);
  return GoingOn(*run);
}

/// The run from its sources to its status.
Status RunDrawings(Run* run, std::span<const Source> sources, const Settings& settings) {
  const auto start = std::chrono::steady_clock::now();
  run->counts.countsInsertions = run->tags;
  run->sources = sources;
  run->settings = &settings;
  if (settings.output.empty() || !HostStatusOf(settings.output, &run->output)) {
    run->output = HostStatus{};
  }
  ReadDrawings(run, settings.jobs);
  if (GoingOn(*run) && run->counts.done > 0) {
    if (run->tags && run->inventory.entries.empty()) {
      Warn(run, StatusCode::kNoLine, "no insertion in any drawing has an attribute");
    }
    for (size_t column = 0; !run->tags && column < run->columnMatched.size(); ++column) {
      const std::vector<AttributeField>& columns = run->lineTemplate->columns;
      if (run->columnMatched[column] || AnEarlierColumnHasTheTag(columns, column)) continue;
      run->tagUnmatched = true;
      Warn(run, StatusCode::kTagUnmatched,
           std::to_string(run->columnLines[column]) + ": tag " + columns[column].tag +
               " matched no attribute in any drawing",
           run->columnLines[column]);
    }
    if (!run->tags && run->counts.lines == 0) {
      Warn(run, StatusCode::kNoLine,
           "no line written: no insertion has an attribute with a tag of the template");
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  run->counts.seconds = took.count();
  if (run->stopped) return Fatal(StatusCode::kStopped, "stopped");
  if (run->fatal.fatal()) return run->fatal;
  if (run->drawingSkipped) {
    return MakeStatus(Severity::kWarn, StatusCode::kDrawingSkipped,
                      "a drawing was skipped or is damaged");
  }
  if (run->pathFailed) {
    return MakeStatus(Severity::kWarn, StatusCode::kPath, "a path gave no drawing");
  }
  if (run->counts.lines == 0) {
    return MakeStatus(Severity::kWarn, StatusCode::kNoLine,
                      run->tags ? "no insertion has an attribute" : "no line written");
  }
  if (run->codepageMissed) {
    return MakeStatus(Severity::kWarn, StatusCode::kCodepage,
                      "a drawing's code page is not converted here");
  }
  if (run->tagUnmatched) {
    return MakeStatus(Severity::kWarn, StatusCode::kTagUnmatched,
                      "a tag of the template matched no attribute");
  }
  if (run->valueChanged) {
    return MakeStatus(Severity::kWarn, StatusCode::kNotANumber,
                      "a value of an N column is not a number");
  }
  return Status{};
}

/// The code page of `settings` into `form`: fatal, as on the command line, when it is unknown
/// or a page named for every drawing that this host has no converter for (whose texts would
/// otherwise lose their letters unsaid).
Status TakeCodepage(const Settings& settings, ModernLineForm* form) {
  if (!CodepageOf(settings.codepage, &form->codepage, &form->drawingsOwnCodepage)) {
    return Fatal(StatusCode::kSetting,
                 "unknown code page " + settings.codepage + "; use auto, " + CodepageNames());
  }
  if (!form->drawingsOwnCodepage && !CodepageAvailable(form->codepage)) {
    return Fatal(StatusCode::kSetting, std::string("code page ") + CodepageName(form->codepage) +
                                           " cannot be converted on this system");
  }
  return Status{};
}

/// The rows of the inventory `text` (its texts UTF-8), sorted.
std::vector<InventoryRow> RowsOf(const ::TagInventory& text) {
  std::vector<InventoryRow> rows;
  for (const TagEntry* entry : SortedTagEntries(text)) {
    InventoryRow row;
    row.block = entry->block;
    row.tag = entry->tag;
    row.sample = entry->sample;
    row.insertions = static_cast<uint64_t>(entry->insertions);
    row.drawings = static_cast<uint64_t>(entry->drawings);
    row.width = entry->width;
    row.numeric = TagIsNumeric(*entry);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

bool CodepageOf(const std::string& name, Codepage* codepage, bool* drawingsOwn) {
  const bool own = EqualIgnoringCase(name, "auto");
  if (drawingsOwn != nullptr) *drawingsOwn = own;
  if (own) {
    *codepage = kDefaultCodepage;
    return true;
  }
  return FindCodepage(name, codepage);
}

Status MakeStatus(Severity severity, StatusCode code, std::string text, int line) {
  Status status;
  status.severity = severity;
  status.code = code;
  status.text = std::move(text);
  status.line = line;
  return status;
}

Source Source::Path(std::string path) {
  Source source;
  source.name = std::move(path);
  return source;
}

Source Source::Bytes(std::string name, std::span<const std::byte> bytes) {
  Source source;
  source.name = std::move(name);
  source.inMemory = true;
  source.bytes = bytes;
  return source;
}

Source Source::Bytes(std::string name, std::string_view bytes) {
  return Bytes(
      std::move(name),
      std::span<const std::byte>(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()));
}

bool Sink::Searching(uint64_t, const std::string&) { return true; }
bool Sink::Found(uint64_t) { return true; }
bool Sink::Line(std::span<const Cell>) { return true; }
bool Sink::Lines(std::string_view) { return true; }
bool Sink::Drawing(const DrawingReport&) { return true; }
bool Sink::Warning(const Status&) { return true; }

std::string SummaryText(const Summary& summary) {
  const auto grouped = GroupedCount;
  const auto counted = Counted;
  std::string line = counted(summary.found, "drawing", "drawings") + ", " +
                     (summary.countsInsertions ? counted(summary.lines, "insertion", "insertions")
                                               : counted(summary.lines, "line", "lines"));
  if (summary.damaged) line += ", " + grouped(summary.damaged) + " damaged";
  if (summary.unreadable) line += ", " + grouped(summary.unreadable) + " unreadable";
  if (summary.otherVersion) line += ", " + grouped(summary.otherVersion) + " other version";
  if (summary.notDrawing) line += ", " + grouped(summary.notDrawing) + " not a drawing";
  char time[32];
  std::snprintf(time, sizeof time, ", %.2f s", summary.seconds);
  return line + time;
}

Status Extract(const Template& tmpl, std::span<const Source> sources, const Settings& settings,
               Sink& sink, Summary* summary) {
  return Extract(tmpl, sources, settings, LineOutput{}, sink, summary);
}

Status Extract(const Template& tmpl, std::span<const Source> sources, const Settings& settings,
               const LineOutput& lines, Sink& sink, Summary* summary) {
  if (tmpl.columns().empty()) {
    return Fatal(StatusCode::kNoColumn, "no template was read, so no line could be written");
  }
  auto run = std::make_unique<Run>();
  run->sink = &sink;
  if (Status codepage = TakeCodepage(settings, &run->lineForm); codepage.fatal()) return codepage;
  Status status;
  try {
    const Template::Parts& parts = tmpl.parts();
    run->lineTemplate = &parts.lines;
    run->form = lines.form;
    run->classicForm = lines.form == LineForm::kCdf ? kOutputCdf : kOutputSdf;
    run->lineForm.cells = lines.form == LineForm::kCells;
    run->lineForm.jsonLines = lines.form == LineForm::kJsonl;
    run->lineForm.delimiter = lines.delimiter;
    run->lineForm.escapeFormulas = lines.escapeFormulas;
    run->lineForm.fieldNames = parts.fieldNames;
    run->lineForm.fieldShown = parts.fieldShown;
    run->columnLines = parts.columnLines;
    run->columnMatched.assign(parts.lines.columns.size(), false);
    status = RunDrawings(run.get(), sources, settings);
  } catch (const std::bad_alloc&) {
    return Fatal(StatusCode::kOutOfMemory, "not enough memory");
  }
  if (summary != nullptr) *summary = run->counts;
  return status;
}

Status Inventory(std::span<const Source> sources, const Settings& settings, TagInventory* result,
                 Sink* sink, Summary* summary) {
  auto run = std::make_unique<Run>();
  run->sink = sink != nullptr ? sink : &run->quiet;
  run->tags = true;
  auto parts = std::make_shared<TagInventory::Parts>();
  if (Status codepage = TakeCodepage(settings, &run->lineForm); codepage.fatal()) return codepage;
  parts->codepage = run->lineForm.codepage;
  Status status;
  try {
    status = RunDrawings(run.get(), sources, settings);
    if (status.fatal()) return status;
    parts->tags = std::move(run->inventory);
    parts->text = std::move(run->inventoryText);
    parts->rows = RowsOf(parts->text);
  } catch (const std::bad_alloc&) {
    return Fatal(StatusCode::kOutOfMemory, "not enough memory");
  }
  result->parts_ = std::move(parts);
  if (summary != nullptr) *summary = run->counts;
  return status;
}

const std::vector<InventoryRow>& TagInventory::rows() const {
  static const std::vector<InventoryRow> none;
  return parts_ ? parts_->rows : none;
}

std::string TagInventory::Text(InventoryForm form, const FormatOptions& options) const {
  const Parts empty;
  const Parts& parts = parts_ ? *parts_ : empty;
  switch (form) {
    case InventoryForm::kCsv: {
      std::string csv = InventoryCsv(parts.text, Codepage::kUtf8, options.escapeFormulas);
      if (!options.bom && csv.starts_with(kUtf8ByteOrderMark))
        csv.erase(0, kUtf8ByteOrderMark.size());
      return csv;
    }
    case InventoryForm::kJsonl:
      return InventoryJsonl(parts.text, Codepage::kUtf8);
    case InventoryForm::kTable:
      break;
  }
  return InventoryTable(parts.text, Codepage::kUtf8);
}

TagInventory TagInventory::OfBlocks(const std::vector<std::string>& blocks,
                                    std::vector<std::string>* unmatched) const {
  TagInventory chosen;
  if (!parts_) return chosen;
  auto parts = std::make_shared<Parts>();
  std::vector<std::string> unmatchedText, unmatchedTags;
  parts->codepage = parts_->codepage;
  parts->tags = InventoryOfBlocks(parts_->tags, blocks, parts_->codepage, &unmatchedTags);
  parts->text = InventoryOfBlocks(parts_->text, blocks, Codepage::kUtf8, &unmatchedText);
  parts->rows = RowsOf(parts->text);
  if (unmatched != nullptr) *unmatched = std::move(unmatchedText);
  chosen.parts_ = std::move(parts);
  return chosen;
}

std::string StarterTemplate(const TagInventory& inventory, const std::vector<std::string>& blocks,
                            std::vector<Status>* warnings, StarterCounts* counts) {
  if (!inventory.parts_) return "";
  const TagInventory::Parts& parts = *inventory.parts_;
  std::vector<Status> said;
  std::vector<std::string> unmatched;
  const ::TagInventory chosen =
      blocks.empty() ? parts.tags
                     : InventoryOfBlocks(parts.tags, blocks, parts.codepage, &unmatched);
  said.reserve(unmatched.size());
  for (const std::string& name : unmatched) {
    said.push_back(MakeStatus(Severity::kWarn, StatusCode::kTagUnmatched,
                              "block " + name + ": no insertion of that block has attributes"));
  }
  std::string text;
  if (!chosen.entries.empty()) {
    const ::StarterTemplate starter = MakeStarterTemplate(chosen);
    for (const std::string& tag : starter.leftOut) {
      std::string shown;
      AppendAsUtf8(tag, parts.codepage, &shown);
      said.push_back(MakeStatus(Severity::kWarn, StatusCode::kTagLeftOut,
                                "tag '" + shown + "' cannot be a template column; left out"));
    }
    text = starter.text;
    if (counts != nullptr) {
      counts->blocks = starter.blocks;
      counts->tags = starter.tagColumns;
      counts->numericTags = starter.numberColumns;
    }
  }
  if (warnings != nullptr) warnings->insert(warnings->end(), said.begin(), said.end());
  return text;
}

const char* Version() { return TAGSIFT_VERSION; }

}  // namespace tagsift
