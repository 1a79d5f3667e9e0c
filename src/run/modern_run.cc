// The modern command line's run, step by step: options, template, PATHs, output, drawings,
// warnings, summary.
#include "run/modern_run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "dos/file_stream.h"
#include "dos/host_file.h"
#include "dos/host_file_system.h"
#include "dos/open_files.h"
#include "dos/safe_output.h"
#include "extract/csv_jsonl_text.h"
#include "extract/drawing_context.h"
#include "extract/drawing_engine.h"
#include "extract/drawing_pass.h"
#include "extract/inventory_text.h"
#include "extract/modern_record_writer.h"
#include "extract/starter_template.h"
#include "extract/tag_inventory.h"
#include "run/command_line.h"
#include "run/run_report.h"
#include "select/host_drawings.h"
#include "template/modern_template.h"
#include "template/template.h"

namespace {

/// Everything the run keeps from its start to its end.
struct ModernRun {
  ModernOptions options;
  ModernTemplate templateLines;
  ModernLineForm lineForm;
  HostDrawingSearch search;
  SafeOutput output;
  RunCounts counts;
  ProgressLine progress;
  std::vector<bool> columnMatched;  // per attribute column: an attribute matched it
  TagInventory inventory;           // --tags: the tags of the drawings read so far
  bool drawingSkipped = false;
  bool listEmpty = false;    // a --files-from list named no PATH
  bool outOfMemory = false;  // a drawing could not be read for want of memory: the run ends
  std::chrono::steady_clock::time_point start;
};

bool IsLineForm(ExtractForm form) {
  return form == ExtractForm::kCsv || form == ExtractForm::kJsonLines;
}

/// A line on the error stream, after the progress line is taken off it; the names and tags in
/// it are shown with their control characters escaped.
void Say(ModernRun* run, const std::string& text) {
  ClearProgress(&run->progress);
  std::fprintf(stderr, "tagsift: %s\n", ShownText(text).c_str());
}

void Warn(ModernRun* run, const std::string& text) { Say(run, "warning: " + text); }

int UsageError(const std::string& text) {
  std::fprintf(stderr, "tagsift: %s\nTry 'tagsift --help' for more information.\n",
               ShownText(text).c_str());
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
  if (attributeFields.empty()) {
    Say(run, "template " + options.templatePath +
                 " names no attribute tag, so no line could be written");
    return false;
  }
  extractSettings.outputFormat = cdf ? kOutputCdf : kOutputSdf;
  run->lineForm.jsonLines = options.form == ExtractForm::kJsonLines;
  run->lineForm.delimiter = options.delimiter;
  run->lineForm.codepage = options.codepage;
  run->lineForm.escapeFormulas = options.escapeFormulas;
  run->lineForm.fieldNames = run->templateLines.fieldNames;
  ChooseJsonKeys(&run->lineForm);
  run->columnMatched.assign(attributeFields.size(), false);
  return true;
}

/// The file the run writes: the extract, the tag inventory or the starter template.
const std::string& OutputPath(const ModernRun& run) {
  const ModernOptions& options = run.options;
  return options.starterTemplatePath.empty() ? options.outputPath : options.starterTemplatePath;
}

/// What a run that fails leaves of its output: a file stays as it was, standard output keeps
/// what it took.
const char* NothingWritten(const ModernRun& run) {
  return OutputPath(run) == "-" ? "" : "; nothing written";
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

/// Whether a csv output begins with the byte order mark: by default in a file named by -o that
/// is written beside its place (a regular file), never on standard output, a pipe or a device,
/// and only before a header.
bool WantsByteOrderMark(const ModernRun& run, bool header) {
  switch (run.options.byteOrderMark) {
    case ByteOrderMark::kAlways:
      return true;
    case ByteOrderMark::kNever:
      return false;
    case ByteOrderMark::kAuto:
      break;
  }
  return header && OutputPath(run) != "-" && !run.output.temporaryPath.empty();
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
  if (IsLineForm(run->options.form)) {
    WriteSafeOutput(&run->output, bytes);
  } else {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16);
    for (char c : bytes) {
      if (c == '\n') text.push_back('\r');
      text.push_back(c);
    }
    WriteSafeOutput(&run->output, text);
  }
  bytes.clear();
}

/// Reports a drawing that was skipped or cut short.
void ReportOutcome(ModernRun* run, const DrawingContext& context, DrawingOutcome outcome,
                   uint64_t lines) {
  const std::string& path = context.drawingPath;
  switch (outcome) {
    case DrawingOutcome::kRead:
    case DrawingOutcome::kStopped:
      return;
    case DrawingOutcome::kCannotOpen:
      ++run->counts.unreadable;
      Say(run, path + ": cannot be opened (" + context.openError + "); skipped");
      break;
    case DrawingOutcome::kOtherVersion:
      ++run->counts.otherVersion;
      Say(run, path + ": not a drawing of the versions AC1002 to AC1009; skipped");
      break;
    case DrawingOutcome::kDamaged:
      ++run->counts.damaged;
      if (lines == 0) {
        Say(run, path + ": damaged; skipped");
      } else {
        Say(run, path + (run->options.tags ? ": damaged; the insertions before the damage count"
                                           : ": damaged; the lines before the damage are kept"));
      }
      break;
    case DrawingOutcome::kOutOfMemory:
      Say(run, path + ": not enough memory to read it" + NothingWritten(*run));
      run->outOfMemory = true;
      return;
  }
  run->drawingSkipped = true;
}

/// A drawing's context, ready for the engine.
std::unique_ptr<DrawingContext> PrepareDrawing(ModernRun* run, DrawingEngine* engine,
                                               const HostDrawing& drawing) {
  std::unique_ptr<DrawingContext> context = TakeDrawingContext(engine);
  context->drawingPath = drawing.path;
  context->openAsHostPath = true;
  context->extractDrawingName = HostDrawingName(drawing.path);
  context->collectTags = run->options.tags;
  if (IsLineForm(run->options.form) && !run->options.tags) context->lineForm = &run->lineForm;
  // Read inline (one job), a piece of the drawing's lines is written at once: everything before
  // it is.
  context->handOverExtractBytes = [run](DrawingContext* full) {
    WriteExtractBytes(run, full);
    return run->output.error == 0;
  };
  return context;
}

/// Takes one finished drawing back: its last lines, its counts, its report, the progress.
void CommitDrawing(ModernRun* run, DrawingContext* context, DrawingOutcome outcome) {
  WriteExtractBytes(run, context);
  if (run->options.tags) {
    context->linesWritten = context->drawingTags.insertions;
    MergeDrawingTags(&run->inventory, context->drawingTags, context->extractDrawingName);
  }
  run->counts.lines += context->linesWritten;
  for (size_t column = 0; column < context->columnMatched.size(); ++column) {
    if (context->columnMatched[column]) run->columnMatched[column] = true;
  }
  ++run->counts.done;
  ReportOutcome(run, *context, outcome, context->linesWritten);
  ShowProgress(&run->progress, run->counts, context->drawingPath);
}

/// Takes back what the engine has, in the order the drawings were found, up to a drawing that
/// memory did not suffice for; with `wait`, waits for one item at least. False when it took
/// nothing.
bool TakeCommitted(ModernRun* run, DrawingEngine* engine, bool wait) {
  CommittedItem item;
  bool took = false;
  while (!run->outOfMemory && NextCommitted(engine, &item, wait && !took)) {
    if (item.kind == CommittedKind::kPiece) {
      WriteExtractBytes(run, item.drawing);
    } else if (item.kind == CommittedKind::kDrawing) {
      CommitDrawing(run, item.drawing, item.outcome);
    }
    DoneWithCommitted(engine);
    took = true;
  }
  return took;
}

/// Whether the reading goes on: not after an output that takes no more (a full disk, a closed
/// pipe), nor after a drawing that memory did not suffice for.
bool GoingOn(const ModernRun& run) { return run.output.error == 0 && !run.outOfMemory; }

/// The drawings that may be read at once with the file handles the process has left: each may
/// hold its file and, while a path longer than one call takes is opened, a folder; a few stay
/// free for the run's own files.
int JobsTheFileHandlesAllow() {
  constexpr int kHandlesPerJob = 2;
  constexpr int kRunHandles = 8;
  const int free = FreeFileHandles();
  return free > kRunHandles + kHandlesPerJob ? (free - kRunHandles) / kHandlesPerJob : 1;
}

/// Reads every drawing found through the engine, as many at once as -j (or TAGSIFT_JOBS, or the
/// processors) says; the results come back in the order the drawings were found. False after
/// reporting why the run cannot go on.
bool ReadDrawings(ModernRun* run) {
  DrawingEngine engine;
  const int jobs = run->options.jobs > 0 ? run->options.jobs : DrawingJobs();
  if (!StartDrawingEngine(&engine, std::min({jobs, kMaxDrawingJobs, JobsTheFileHandlesAllow()}))) {
    Say(run, "cannot start the threads that read the drawings");
    return false;
  }
  for (const HostDrawing& drawing : run->search.drawings) {
    while (!run->outOfMemory && EngineFull(&engine)) TakeCommitted(run, &engine, true);
    if (!GoingOn(*run)) break;
    SubmitDrawing(&engine, PrepareDrawing(run, &engine, drawing));
    TakeCommitted(run, &engine, false);
  }
  while (GoingOn(*run) && TakeCommitted(run, &engine, true)) {
  }
  StopDrawingEngine(&engine);
  return !run->outOfMemory;
}

/// The tag inventory, or the starter template made from it, into the output; false when there is
/// nothing to write a template for.
bool WriteTheInventory(ModernRun* run) {
  const ModernOptions& options = run->options;
  const TagInventory& inventory = run->inventory;
  if (options.starterTemplatePath.empty()) {
    switch (options.inventoryForm) {
      case InventoryForm::kTable:
        WriteSafeOutput(&run->output, InventoryTable(inventory, options.codepage));
        break;
      case InventoryForm::kCsv: {
        const std::string csv = InventoryCsv(inventory, options.codepage, options.escapeFormulas);
        const bool marked = csv.starts_with(kUtf8ByteOrderMark);
        WriteSafeOutput(&run->output,
                        std::string_view(csv).substr(marked && !WantsByteOrderMark(*run, true)
                                                         ? kUtf8ByteOrderMark.size()
                                                         : 0));
        break;
      }
      case InventoryForm::kJsonLines:
        WriteSafeOutput(&run->output, InventoryJsonl(inventory, options.codepage));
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
    if (run->columnMatched[column]) continue;
    Warn(run, run->options.templatePath + ":" +
                  std::to_string(run->templateLines.columnLines[column]) + ": tag " +
                  attributeFields[column].tag + " matched no attribute in any drawing");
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
  BeginHostDrawingSearch(&search, run->options.paths);
  size_t warned = 0;
  for (bool more = true; more;) {
    more = ContinueHostDrawingSearch(&search, kEntriesAtATime);
    for (; warned < search.warnings.size(); ++warned) Warn(run, search.warnings[warned]);
    ShowSearchProgress(&run->progress, search.drawings.size(), CurrentSearchFolder(search));
  }
  // The reading's first line is shown at once, in place of the search's.
  ClearProgress(&run->progress);
}

int ExtractRun(ModernRun* run) {
  if (run->options.tags) {
    run->counts.countsInsertions = true;
  } else if (!ReadTheTemplate(run)) {
    return kModernStatusFailed;
  }
  if (!ReadPathLists(run)) return kModernStatusFailed;
  StartProgress(&run->progress, !run->options.quiet);
  if (!run->options.headerOnly) SearchThePaths(run);
  if (!OpenTheOutput(run)) return kModernStatusFailed;
  run->counts.found = run->search.drawings.size();
  if (!ReadDrawings(run)) {
    AbandonSafeOutput(&run->output);
    return kModernStatusFailed;
  }
  ClearProgress(&run->progress);
  if (run->options.tags && !WriteTheInventory(run)) {
    AbandonSafeOutput(&run->output);
    Warn(run, "no tag found, so no template written to " + OutputPath(*run));
  } else if (!FinishSafeOutput(&run->output)) {
    const bool standardOutput = OutputPath(*run) == "-";
    Say(run, "cannot write " +
                 (standardOutput ? std::string("standard output") : OutputPath(*run)) + ": " +
                 SafeOutputErrorText(run->output) + NothingWritten(*run));
    return kModernStatusFailed;
  }
  if (run->options.headerOnly) return kModernStatusComplete;
  WarnAtTheEnd(run);
  if (!run->options.quiet) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - run->start;
    Say(run, SummaryLine(run->counts, took.count()));
  }
  const bool incomplete =
      run->drawingSkipped || run->search.pathFailed || run->listEmpty || run->counts.lines == 0;
  return incomplete ? kModernStatusIncomplete : kModernStatusComplete;
}

}  // namespace

int RunModernCommandLine(int argc, char** argv) {
  auto run = std::make_unique<ModernRun>();
  run->start = std::chrono::steady_clock::now();
  std::string error;
  if (!ParseModernCommandLine(std::vector<std::string>(argv + 1, argv + argc), &run->options,
                              &error)) {
    return UsageError(error);
  }
  if (run->options.mode == ModernMode::kHelp) {
    std::fputs(ModernHelpText(), stdout);
    return kModernStatusComplete;
  }
  if (run->options.mode == ModernMode::kVersion) {
    std::fputs(ModernVersionText(), stdout);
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
