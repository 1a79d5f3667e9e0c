#include "run/run_sequence.h"

#include <cstdio>
#include <cstring>

#include "base/ascii_case.h"
#include "base/error_exit.h"
#include "base/path_limits.h"
#include "base/run_state.h"
#include "base/version.h"
#include "dos/console.h"
#include "dos/file_identity.h"
#include "dos/path.h"
#include "dos/terminal.h"
#include "extract/classic_drawing.h"
#include "extract/drawing_engine.h"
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

/// Empties every list of the run.
void ReleaseRunState() {
  FreeTemplateFields();
  FreeAttributeFields();
  FreeSpecList(&drawingSpecs);
}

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

void SelectOutputFormat(const char* format) {
  if (EqualIgnoringCase(format, "SDF")) {
    extractSettings.outputFormat = kOutputSdf;
  } else if (EqualIgnoringCase(format, "CDF")) {
    extractSettings.outputFormat = kOutputCdf;
  } else {
    ErrorExit(11);
  }
}

void OpenExtractFile(char* name, const char* templateName) {
  DosUpperCase(name);
  // A name beyond the DOS limits would lose characters in the split and could truncate some
  // other file: it cannot be created.
  if (!WithinDosPathLimits(name)) ErrorExit(3);
  DosPathParts parts;
  DosSplitPath(name, &parts);
  if (!parts.name[0]) ErrorExit(3);  // a directory, or nothing: no ".TXT" file is made
  DosMergePath(extractFilePath, parts.drive, parts.dir, parts.name, ".TXT");
  // Truncating the template would lose the user's file: nothing is created.
  if (DosPathsNameOneFile(templateName, extractFilePath)) {
    offendingName = extractFilePath;
    ErrorExit(12);
  }
  if (!CreateTextOutput(&extractFile, extractFilePath)) ErrorExit(3);
}

int RunTagsift(int argc, char** argv) {
  ShowTitle();
  if (argc != 5) {
    ShowUsage();
    return 1;
  }
  offendingName = nullptr;
  ReleaseRunState();
  ParseDrawingSpecs(argv[1]);
  int templateCode = ReadTemplate(argv[2]);
  if (templateCode != 0) {
    FreeSpecList(&drawingSpecs);
    ErrorExit(templateCode);
  }
  SelectOutputFormat(argv[3]);
  OpenExtractFile(argv[4], argv[2]);
  if (drawingSpecs.specs.empty()) ErrorExit(1);
  if (attributeFields.empty()) {
    FreeSpecList(&drawingSpecs);
    ErrorExit(10);
  }
  // The drawings are read by the engine's workers and written in the order they are found.
  DrawingEngine engine;
  if (!StartDrawingEngine(&engine, DrawingJobs())) ErrorExit(5);
  EnumerateSpecs(&drawingSpecs, &engine);
  FinishEnumeratedDrawings(&engine);
  ReleaseRunState();
  // Lines lost to a full disk must not end as a complete run.
  if (!CloseTextOutput(&extractFile)) ExtractFileWriteFailed();
  return 0;
}
