#include "run/run_sequence.h"

#include <cstdio>
#include <cstring>

#include "base/ascii_case.h"
#include "base/path_limits.h"
#include "base/version.h"
#include "dos/file_identity.h"
#include "dos/path.h"
#include "extract/drawing_engine.h"
#include "host/console.h"
#include "host/error_terminal.h"
#include "host/terminal.h"
#include "run/classic_drawing.h"
#include "run/error_exit.h"
#include "select/enumeration.h"
#include "select/spec_list.h"
#include "template/template.h"

namespace {

constexpr const char* kUsageLines[] = {
    "Usage:  TAGSIFT filename extract [SDF|CDF] outfile",
    "where filespec = Drawing to process.  An extension of \".DWG\" is assumed if",
    "                 not specified.  Valid extensions are \".DWG\" or \".BAK\",",
    "                 all others will be rejected.",
    " ",
    "     extract   = AutoCAD template extract file name.",
    " ",
    "     [SDF|CDF] = Output format for the extract file is either SDF or CDF",
    " ",
    "     outfile   = Output file name.  \".TXT\" is automatically assigned.",
    " ",
};

}  // namespace

void ShowTitle() {
  ConsoleClearScreen();
  fputs("TAGSIFT " TAGSIFT_VERSION "\n\n", stdout);
}

void ShowUsage() {
  for (const char* line : kUsageLines) printf("%s\n", line);
  if (!StandardOutputIsTerminal()) return;
  fputs("\nPress any key to continue....", ErrorStream());
  ConsoleWaitKey();
}

int16_t SelectOutputFormat(const char* format) {
  if (EqualIgnoringCase(format, "SDF")) return kOutputSdf;
  if (EqualIgnoringCase(format, "CDF")) return kOutputCdf;
  ErrorExit(11);
}

namespace {

// The extract file's lines held in memory at most while the file is cut to nothing beside the
// reading of the drawings.
constexpr size_t kHeldExtractBytes = size_t{8} << 20;

}  // namespace

void OpenExtractFile(ClassicRun* run, char* name, const char* templateName, int jobs) {
  char* extractFilePath = run->extractFilePath;
  DosUpperCase(name);
  // A name beyond the DOS limits would lose characters in the split and could truncate some
  // other file: it cannot be created.
  if (!WithinDosPathLimits(name)) ErrorExit(3);
  DosPathParts parts;
  DosSplitPath(name, &parts);
  if (!parts.name[0]) ErrorExit(3);  // a directory, or nothing: no ".TXT" file is made
  DosMergePath(extractFilePath, parts.drive, parts.dir, parts.name, ".TXT");
  // Truncating the template would lose the user's file: nothing is created.
  if (DosPathsNameOneFile(templateName, extractFilePath)) ErrorExit(12, extractFilePath);
  // With workers, and nothing shown during the run but at its messages, an existing extract file
  // is cut beside the reading: everything shown waits for the cut (SettleExtractFile).
  const bool quiet = !ErrorStreamIsTerminal() && !ConsolePresent();
  const size_t holdBound = jobs > 1 && quiet ? kHeldExtractBytes : 0;
  if (!CreateTextOutput(&run->extractFile, extractFilePath, holdBound)) ErrorExit(3);
}

int RunTagsift(int argc, char** argv) {
  ShowTitle();
  if (argc != 5) {
    ShowUsage();
    return 1;
  }
  // An error exit below ends the process with the run still here: its extract file is flushed
  // and closed then.
  ClassicRun classicRun;
  ClassicRun* run = &classicRun;
  DrawingSpecList specs;
  CoreStatus rejection;
  if (int code = ParseDrawingSpecs(argv[1], &specs, &rejection)) {
    ErrorExit(code, rejection.name.empty() ? nullptr : rejection.name.c_str());
  }
  CoreStatus templateFailure;
  if (int code = ReadTemplate(argv[2], &run->lineTemplate, &templateFailure)) {
    std::fputs(templateFailure.text.c_str(), ErrorStream());
    ErrorExit(code);
  }
  run->outputFormat = SelectOutputFormat(argv[3]);
  const int jobs = DrawingJobs();
  OpenExtractFile(run, argv[4], argv[2], jobs);
  if (specs.specs.empty() || run->lineTemplate.columns.empty()) SettleExtractFile(run);
  if (specs.specs.empty()) ErrorExit(1);
  if (run->lineTemplate.columns.empty()) ErrorExit(10);
  // The drawings are read by the engine's workers and written in the order they are found.
  if (!StartDrawingEngine(&run->engine, jobs)) {
    SettleExtractFile(run);
    ErrorExit(5);
  }
  run->enumeration.found = run;
  EnumerateSpecs(&specs, &run->enumeration);
  FinishEnumeratedDrawings(run);
  // Lines lost to a full disk must not end as a complete run.
  if (!CloseTextOutput(&run->extractFile)) ExtractFileWriteFailed(run);
  return 0;
}
