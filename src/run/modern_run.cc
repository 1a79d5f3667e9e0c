// The modern command line's run, step by step: options, template, PATHs, output, the run of the
// library (tagsift::Extract, tagsift::Inventory) with this front end as its sink, warnings,
// summary. The front end owns what the library leaves to it: the output file and its safe
// replacement, the progress line and the messages on the error stream, the summary and the exit
// status. Its xlsx workbooks are the library's (tagsift::XlsxSink), the sink before it.
#include "run/modern_run.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/counted_text.h"
#include "extract/codepage.h"
#include "host/console_text.h"
#include "host/host_file.h"
#include "host/host_file_system.h"
#include "host/path_patterns.h"
#include "host/safe_output.h"
#include "host/terminal.h"
#include "run/modern_options.h"
#include "run/run_report.h"
#include "tagsift/tagsift.h"
#include "tagsift/xlsx.h"

namespace {

/// Everything the run keeps from its start to its end; the library's sink.
struct ModernRun : tagsift::Sink {
  bool Searching(uint64_t found, const std::string& folder) override;
  bool Found(uint64_t drawings) override;
  bool Lines(std::string_view bytes) override;
  bool Drawing(const tagsift::DrawingReport& report) override;
  bool Warning(const tagsift::Status& warning) override;

  ModernOptions options;
  tagsift::Template lineTemplate;
  tagsift::Settings settings;
  SafeOutput output;
  RunCounts counts;  // as the progress line shows them, then as the summary line
  ProgressLine progress;
  std::vector<tagsift::Status> endWarnings;  // said once the output is written
  bool tagUnmatched = false;                 // a --block matched nothing
  bool valueChanged = false;                 // the xlsx cut a value
  tagsift::Status pathsCut;                  // the xlsx cut paths on its sheet Drawings
  std::string starterSummary;                // what the starter template holds, once written
  std::string outputKept;                    // why the output was left as it was
  bool listEmpty = false;                    // a --files-from list named no PATH
  // -f xlsx (and --tags -f xlsx): the workbook, before this run in the chain of sinks
  std::unique_ptr<tagsift::XlsxSink> xlsx;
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

/// Says that memory ran out; the output is left as it was. The report takes no more memory than
/// a line.
int OutOfMemory(ModernRun* run) {
  ClearProgress(&run->progress);
  AbandonSafeOutput(&run->output);
  std::fprintf(stderr, "tagsift: not enough memory%s\n", NothingWritten(*run));
  return kModernStatusFailed;
}

/// Reads the template; false after reporting why nothing can be extracted.
bool ReadTheTemplate(ModernRun* run) {
  const ModernOptions& options = run->options;
  // The classic forms take the classic settings lines (which sdf does not use); csv and jsonl
  // have their own delimiter and quote.
  tagsift::TemplateOptions read;
  read.classicSettings = !IsLineForm(options.form);
  const tagsift::Status status =
      tagsift::ReadTemplateFile(options.templatePath, &run->lineTemplate, read);
  if (status.code == tagsift::StatusCode::kOutOfMemory) throw std::bad_alloc();
  if (status.code == tagsift::StatusCode::kTemplateFile) {
    Say(run, status.text);
    return false;
  }
  for (const tagsift::Status& warning : run->lineTemplate.warnings()) {
    Warn(run, options.templatePath + ":" + warning.text);
  }
  if (status.code == tagsift::StatusCode::kNoColumn) {
    Say(run, "template " + options.templatePath +
                 " names no attribute tag, so no line could be written");
    return false;
  }
  return true;
}

/// Whether the output is the template: it would replace it.
bool OutputIsTheTemplate(const ModernRun& run) {
  HostStatus output, other;
  const std::string& path = OutputPath(run);
  if (path == "-" || !HostStatusOf(path, &output)) return false;
  if (output.type != HostEntryType::kFile) return false;
  return HostStatusOf(run.options.templatePath, &other) && other.device == output.device &&
         other.inode == output.inode;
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

/// Starts the xlsx workbook, which is binary: written to a file or a pipe, never to a terminal.
/// False after reporting why it cannot be.
bool OpenTheWorkbook(ModernRun* run) {
  if (run->output.standardOutput && StandardOutputIsTerminal()) {
    Say(run, "xlsx is not written to a terminal: name a file with -o, or send it to a pipe");
    return false;
  }
  auto write = [run](std::string_view bytes) {
    WriteSafeOutput(&run->output, bytes);
    return true;
  };
  tagsift::XlsxOptions xlsx;
  xlsx.codepage = run->settings.codepage;
  run->xlsx = run->options.tags
                  ? std::make_unique<tagsift::XlsxSink>(write, run)
                  : std::make_unique<tagsift::XlsxSink>(run->lineTemplate, write, run, xlsx);
  if (!run->xlsx->error().empty()) {
    Say(run, "cannot write " + OutputPath(*run) + ": " + run->xlsx->error() + NothingWritten(*run));
    return false;
  }
  return true;
}

/// Says that the workbook failed; the output is left as it was.
int WorkbookFailed(ModernRun* run) {
  AbandonSafeOutput(&run->output);
  Say(run, "cannot write the workbook " + OutputPath(*run) + ": " + run->xlsx->error() +
               NothingWritten(*run));
  return kModernStatusFailed;
}

/// Opens the output; false after reporting why it cannot be written.
bool OpenTheOutput(ModernRun* run) {
  const std::string& path = OutputPath(*run);
  if (OutputIsTheTemplate(*run)) {
    Say(run, "the output " + path + " is the template; nothing written");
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
  tagsift::FormatOptions format;
  format.delimiter = run->options.delimiter;
  format.header = run->options.header;
  format.bom = WantsByteOrderMark(*run, run->options.header);
  format.escapeFormulas = run->options.escapeFormulas;
  format.codepage = run->settings.codepage;
  WriteSafeOutput(&run->output, tagsift::Formatter::Csv(run->lineTemplate, format).Header());
  return true;
}

/// Whether the reading goes on: not after an output that takes no more (a full disk, a closed
/// pipe). The workbook stops the run itself when it fails.
bool GoingOn(const ModernRun& run) { return run.output.error == 0; }

// The drawings are read as the search finds them: until the first is done the progress line
// shows the search's, then the reading's, with the drawings found so far.
bool ModernRun::Searching(uint64_t found, const std::string& folder) {
  counts.found = found;
  counts.searching = true;
  if (counts.done == 0) ShowSearchProgress(&progress, found, folder);
  return true;
}

bool ModernRun::Found(uint64_t drawings) {
  counts.found = drawings;
  counts.searching = false;
  return true;
}

bool ModernRun::Lines(std::string_view bytes) {
  WriteSafeOutput(&output, bytes);
  return GoingOn(*this);
}

bool ModernRun::Drawing(const tagsift::DrawingReport& report) {
  // The reading's first line is shown at once, in place of the search's.
  if (counts.done == 0) ClearProgress(&progress);
  ++counts.done;
  counts.lines += report.lines;
  if (!report.text.empty()) Say(this, report.text);
  ShowProgress(&progress, counts, report.path);
  return GoingOn(*this);
}

bool ModernRun::Warning(const tagsift::Status& warning) {
  // What the run says at its end (tags that matched nothing, no line at all) comes after the
  // output is written.
  if (warning.code == tagsift::StatusCode::kTagUnmatched ||
      warning.code == tagsift::StatusCode::kNoLine) {
    endWarnings.push_back(warning);
  } else if (warning.ok()) {
    Say(this, warning.text);  // a note: the workbook's table goes on to another sheet
  } else {
    Warn(this, warning.text);
    if (warning.code == tagsift::StatusCode::kValueCut) valueChanged = true;
  }
  return true;
}

/// What the starter template holds, for the line that says where it went.
std::string StarterTemplateSummary(const tagsift::StarterCounts& starter, const std::string& path) {
  std::string summary =
      "wrote the starter template " + (path == "-" ? std::string("to standard output") : path) +
      ": BL:DWGNAME, BL:PATH, BL:NAME and " + Counted(starter.tags, "tag", "tags");
  if (starter.numericTags > 0) {
    summary += " (" + GroupedCount(starter.numericTags) + " numeric)";
  }
  return summary + " of " + Counted(starter.blocks, "block", "blocks");
}

/// The tag inventory, or the starter template made from it, into the output; false when there is
/// nothing to write a template for. A --block that no block has is reported.
bool WriteTheInventory(ModernRun* run, const tagsift::TagInventory& read) {
  const ModernOptions& options = run->options;
  if (options.starterTemplatePath.empty()) {
    std::vector<std::string> unmatched;
    const tagsift::TagInventory inventory =
        options.blocks.empty() ? read : read.OfBlocks(options.blocks, &unmatched);
    for (const std::string& name : unmatched) {
      Warn(run, "--block " + name + ": no insertion of that block has attributes");
      run->tagUnmatched = true;
    }
    tagsift::FormatOptions format;
    format.escapeFormulas = options.escapeFormulas;
    format.bom = WantsByteOrderMark(*run, true);
    switch (options.inventoryForm) {
      case InventoryForm::kTable:
        WriteSafeOutput(&run->output, inventory.Text(tagsift::InventoryForm::kTable));
        break;
      case InventoryForm::kCsv:
        WriteSafeOutput(&run->output, inventory.Text(tagsift::InventoryForm::kCsv, format));
        break;
      case InventoryForm::kJsonLines:
        WriteSafeOutput(&run->output, inventory.Text(tagsift::InventoryForm::kJsonl));
        break;
      case InventoryForm::kXlsx:
        run->xlsx->Rows(inventory);  // a failed workbook is said as it is finished
        break;
    }
    return true;
  }
  std::vector<tagsift::Status> said;
  tagsift::StarterCounts starter;
  const std::string text = tagsift::StarterTemplate(read, options.blocks, &said, &starter);
  for (const tagsift::Status& warning : said) {
    if (warning.code == tagsift::StatusCode::kTagUnmatched) {
      Warn(run, "--" + warning.text);  // "--block NAME: ...", the option it came from
      run->tagUnmatched = true;
    } else {
      Warn(run, warning.text + " of " + options.starterTemplatePath);
    }
  }
  if (text.empty()) return false;
  WriteSafeOutput(&run->output, text);
  run->starterSummary = StarterTemplateSummary(starter, options.starterTemplatePath);
  return true;
}

/// The warnings of the end of the run: tags that matched nothing, no line at all.
void WarnAtTheEnd(ModernRun* run) {
  for (const tagsift::Status& warning : run->endWarnings) {
    if (warning.code == tagsift::StatusCode::kTagUnmatched && warning.line > 0) {
      Warn(run, run->options.templatePath + ":" + warning.text);
    } else {
      Warn(run, warning.text);
    }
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
  options.paths = MergePathLists(&options, std::move(listed));
  options.pathLists.clear();
  return true;
}

/// Leaves a file that the output would replace as it was, when the run wrote no line or a PATH
/// does not exist (a typing error, most likely), and keeps why in outputKept; false when the
/// output is to be finished, or has failed: a drawing stopped by the failure counts none of its
/// lines, and the failure is what the run must say.
bool KeepTheOldOutput(ModernRun* run, bool pathMissing) {
  if (run->output.error != 0) return false;
  const bool noLine = run->counts.lines == 0 && !run->options.headerOnly;
  if (!noLine && !pathMissing) return false;
  if (!SafeOutputReplacesAFile(run->output)) return false;  // written straight, or no file to keep
  AbandonSafeOutput(&run->output);
  const char* why = !noLine             ? "a PATH does not exist"
                    : run->options.tags ? "no insertion with attributes was read"
                                        : "no line was written";
  run->outputKept = OutputPath(*run) + " is left as it was, as " + why;
  return true;
}

/// The library's run over the PATHs, this run its sink: the extract or the tag inventory.
tagsift::Status ReadThePaths(ModernRun* run, tagsift::TagInventory* inventory,
                             tagsift::Summary* summary) {
  std::vector<tagsift::Source> sources;
  if (!run->options.headerOnly) {
    // The PATHs go to the sources, not copied: a list of them may be long.
    sources.reserve(run->options.paths.size());
    for (std::string& path : run->options.paths)
      sources.push_back(tagsift::Source::Path(std::move(path)));
    run->options.paths = {};
  }
  tagsift::Sink& sink = run->xlsx ? *run->xlsx : static_cast<tagsift::Sink&>(*run);
  if (run->options.tags)
    return tagsift::Inventory(sources, run->settings, inventory, &sink, summary);
  tagsift::LineOutput lines;
  switch (run->options.form) {
    case ExtractForm::kCsv:
      lines.form = tagsift::LineForm::kCsv;
      break;
    case ExtractForm::kJsonLines:
      lines.form = tagsift::LineForm::kJsonl;
      break;
    case ExtractForm::kXlsx:
      lines.form = tagsift::LineForm::kCells;
      break;
    case ExtractForm::kSdf:
      lines.form = tagsift::LineForm::kSdf;
      break;
    case ExtractForm::kCdf:
      lines.form = tagsift::LineForm::kCdf;
      break;
  }
  lines.delimiter = run->options.delimiter;
  lines.escapeFormulas = run->options.escapeFormulas;
  return tagsift::Extract(run->lineTemplate, sources, run->settings, lines, sink, summary);
}

int ExtractRun(ModernRun* run) {
  ModernOptions& options = run->options;
  if (!options.codepageAuto && !CodepageAvailable(options.codepage)) {
    Say(run, std::string("code page ") + CodepageName(options.codepage) +
                 " cannot be converted on this system");
    return kModernStatusFailed;
  }
  if (!options.tags && !ReadTheTemplate(run)) return kModernStatusFailed;
  ExpandPathArguments(&options);
  if (!ReadPathLists(run)) return kModernStatusFailed;
  run->settings.jobs = options.jobs;
  run->settings.codepage = options.codepageAuto ? "auto" : CodepageName(options.codepage);
  run->settings.bak = options.includeBackups;
  run->settings.output = OutputPath(*run) == "-" ? "" : OutputPath(*run);
  run->counts.countsInsertions = options.tags;
  StartProgress(&run->progress, !options.quiet);
  // The output is opened first: the drawings are read, and their lines written, as they are
  // found.
  if (!OpenTheOutput(run)) {
    AbandonSafeOutput(&run->output);
    return kModernStatusFailed;
  }
  tagsift::TagInventory inventory;
  tagsift::Summary summary;
  const tagsift::Status status = ReadThePaths(run, &inventory, &summary);
  switch (status.code) {
    case tagsift::StatusCode::kOutOfMemory:
      return OutOfMemory(run);
    case tagsift::StatusCode::kOutput:  // found among the drawings, before it was read
      AbandonSafeOutput(&run->output);
      Say(run, status.text + "; nothing written");
      return kModernStatusFailed;
    case tagsift::StatusCode::kStopped:  // the output took no more: said below
      break;
    default:
      if (status.fatal()) {
        AbandonSafeOutput(&run->output);
        Say(run, status.text);
        return kModernStatusFailed;
      }
  }
  const uint64_t done = run->counts.done;
  run->counts = RunCounts{summary.found,        done,
                          summary.lines,        summary.countsInsertions,
                          summary.damaged,      summary.unreadable,
                          summary.otherVersion, summary.notDrawing};
  if (run->xlsx && !run->xlsx->error().empty()) return WorkbookFailed(run);
  ClearProgress(&run->progress);
  if (options.tags && !WriteTheInventory(run, inventory)) {
    AbandonSafeOutput(&run->output);
    Warn(run, "no tag found, so no template written to " + OutputPath(*run));
  } else if (KeepTheOldOutput(run, summary.pathMissing)) {
    run->starterSummary.clear();
  } else if (run->xlsx && (run->pathsCut = run->xlsx->Finish()).fatal()) {
    return WorkbookFailed(run);
  } else if (!FinishSafeOutput(&run->output)) {
    const bool standardOutput = run->output.standardOutput;
    Say(run, "cannot write " +
                 (standardOutput ? std::string("standard output") : OutputPath(*run)) + ": " +
                 SafeOutputErrorText(run->output) + NothingWritten(*run));
    return kModernStatusFailed;
  }
  if (options.headerOnly) return kModernStatusComplete;
  WarnAtTheEnd(run);
  if (!run->outputKept.empty()) Warn(run, run->outputKept);
  if (run->pathsCut.code == tagsift::StatusCode::kValueCut) {
    Warn(run, run->pathsCut.text);
    run->valueChanged = true;
  }
  if (!run->starterSummary.empty() && !options.quiet) Say(run, run->starterSummary);
  if (!options.quiet) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - run->start;
    summary.seconds = took.count();
    Say(run, tagsift::SummaryText(summary));
  }
  const bool incomplete = status.severity == tagsift::Severity::kWarn || run->listEmpty ||
                          run->tagUnmatched || run->valueChanged;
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
    // What was being built is given back by now.
    return OutOfMemory(run.get());
  }
}
