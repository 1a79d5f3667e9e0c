#include "run/classic_drawing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "dos/file_open.h"
#include "extract/drawing_context.h"
#include "extract/drawing_engine.h"
#include "host/console.h"
#include "host/error_terminal.h"
#include "host/host_file.h"
#include "host/terminal.h"
#include "run/error_exit.h"

namespace {

/// Writes the "\r"s held back, all in one go, once standard output has written what it holds.
/// The extract file's held writes are made first: one that fails ends the run as it would have
/// when it was made.
void WriteHeldReturns(ClassicRun* run) {
  SettleExtractFile(run);
  if (run->heldReturns == 0) return;
  FILE* stream = ErrorStream();
  char returns[4096];
  const size_t chunk = std::min(run->heldReturns, sizeof returns);
  std::memset(returns, '\r', chunk);
  while (run->heldReturns > 0) {
    const size_t count = std::min(run->heldReturns, chunk);
    std::fwrite(returns, 1, count, stream);
    run->heldReturns -= count;
  }
}

/// Ends the run when a write to the extract file has failed, as it would have been ended when
/// the write was made: the "\r"s of the drawings up to it, the message, code 12. A file that
/// could not be cut ends it as the open would have.
void EndIfExtractFileFailed(ClassicRun* run) {
  const TextOutputStream& file = run->extractFile;
  if (!file.failed) return;
  StopDrawingEngine(&run->engine);
  if (file.cutFailed) {
    run->heldReturns = 0;
    ErrorExit(3);
  }
  run->heldReturns = static_cast<size_t>(file.failedMark >> 1);
  if ((file.failedMark & 1) == 0) run->enumeration.offendingName = nullptr;
  ExtractFileWriteFailed(run);
}

/// The mark of the extract file's writes made now: the "\r"s held back until now, and whether the
/// enumeration has an offending name, which a failed write's message shows.
uint64_t WriteMark(const ClassicRun* run) {
  return uint64_t{run->heldReturns} << 1 | (run->enumeration.offendingName != nullptr ? 1 : 0);
}

/// The run ends with `code` before its end: the workers stop first.
[[noreturn]] void EndRun(ClassicRun* run, int code) {
  StopDrawingEngine(&run->engine);
  WriteHeldReturns(run);
  ErrorExit(code, run->enumeration.offendingName);
}

/// The drawing's turn on the screen begins: the line the cursor is on is cleared. The "\r" goes
/// to a terminal at once; else it is held back with those of the drawings after it until the
/// run writes anything else to standard output or the error stream, so that a log of both
/// streams holds the same bytes in the same order, for a write per drawing fewer.
void BeginDrawing(ClassicRun* run, DrawingContext* context) {
  if (context->commitBegun) return;
  context->commitBegun = true;
  if (run->holdReturns < 0) run->holdReturns = ErrorStreamIsTerminal() ? 0 : 1;
  if (run->holdReturns == 1) {
    ++run->heldReturns;
  } else {
    std::fputc('\r', ErrorStream());
  }
  ConsoleClearToEndOfLine();
}

/// Hands the drawing's extract bytes, their line ends CR LF, to the extract file. A write the file
/// could not take ends the run at once: a run that lost lines is no complete run, and the drawings
/// after it would lose theirs too.
void WriteExtractBytes(ClassicRun* run, DrawingContext* context) {
  // A write held back and failing later ends the run as it would have been ended now.
  run->extractFile.mark = WriteMark(run);
  WriteTextLines(&run->extractFile, context->extractBytes.data(), context->extractBytes.size());
  context->extractBytes.clear();
  EndIfExtractFileFailed(run);
}

/// Writes a finished drawing's last lines and reports how its pass ended.
void CommitDrawing(ClassicRun* run, DrawingContext* context, DrawingOutcome outcome) {
  BeginDrawing(run, context);
  const char* path = context->drawingPath.c_str();
  if (outcome == DrawingOutcome::kCannotOpen) {
    WriteHeldReturns(run);
    std::printf("\nError opening file %s\n", path);
    EndRun(run, 3);
  }
  WriteExtractBytes(run, context);
  if (outcome == DrawingOutcome::kOutOfMemory) EndRun(run, context->errorCode);
  if (outcome == DrawingOutcome::kOtherVersion) {
    WriteHeldReturns(run);
    std::printf("\n%s -- Invalid AutoCAD version\n", path);
  } else if (outcome == DrawingOutcome::kDamaged) {
    WriteHeldReturns(run);
    std::printf("\n%s -- Damaged drawing file\n", path);
  }
}

/// After a submission: as many results as the engine needs to have room, and those that are
/// ready. An engine of one worker is always full: each drawing is written before the next is
/// looked for, as the run does without workers.
void CommitReady(ClassicRun* run) {
  TakeUntilRoom(&run->engine, run);
  TakeResults(&run->engine, run, false);
}

}  // namespace

void ClassicRun::Drawing(const char* path, const std::string& hostPath) {
  // The name an error shows changes with each drawing from then on: no write waits any more.
  if (enumeration.offendingName != nullptr) SettleExtractFile(this);
  std::unique_ptr<DrawingContext> context;
  try {
    context = TakeDrawingContext(&engine);
    context->drawingPath = path;
  } catch (const std::bad_alloc&) {
    EndRun(this, 5);
  }
  context->lineTemplate = &lineTemplate;
  context->outputFormat = outputFormat;
  context->crlfLineEnds = true;  // the extract file's, made by the pass
  // Taken by the pass, away from the run's thread.
  context->extractNameFrom = DrawingNameFrom::kDosPath;
  // Read inline, a piece of the drawing's lines is written at once: everything before it is.
  context->handOverExtractBytes = [this](DrawingContext* full) {
    BeginDrawing(this, full);
    WriteExtractBytes(this, full);
    return true;
  };
  if (!hostPath.empty()) {
    // The search resolved the DOS names once per folder, and found a regular file there: a
    // worker opens it there, its size told by its reading.
    context->hostPath = hostPath;
    context->foundSize = kListedRegularFile;
    SubmitDrawing(&engine, std::move(context));
    CommitReady(this);
    return;
  }
  context->openedHandle = OpenDosFileForReading(path);
  if (context->openedHandle < 0) {
    SubmitKnownOutcome(&engine, std::move(context), DrawingOutcome::kCannotOpen);
  } else {
    SubmitDrawing(&engine, std::move(context));
  }
  CommitReady(this);
}

void ClassicRun::Message(std::string text) {
  if (enumeration.offendingName != nullptr) SettleExtractFile(this);
  SubmitMessage(&engine, std::move(text));
  CommitReady(this);
}

bool ClassicRun::TakeMessage(const std::string& text) {
  WriteHeldReturns(this);
  std::fputs(text.c_str(), stdout);
  return true;
}

bool ClassicRun::TakeLines(DrawingContext* drawing) {
  BeginDrawing(this, drawing);
  WriteExtractBytes(this, drawing);
  return true;
}

bool ClassicRun::TakeDrawing(DrawingContext* drawing, DrawingOutcome outcome) {
  CommitDrawing(this, drawing, outcome);
  return true;
}

void SettleExtractFile(ClassicRun* run) {
  if (!TextOutputHeld(&run->extractFile)) return;
  FinishHeldWrites(&run->extractFile);
  EndIfExtractFileFailed(run);
}

void FinishEnumeratedDrawings(ClassicRun* run) {
  TakeAllResults(&run->engine, run);
  StopDrawingEngine(&run->engine);
  WriteHeldReturns(run);
}

void ExtractFileWriteFailed(ClassicRun* run) {
  WriteHeldReturns(run);
  printf("\nError writing extract file %s\n", run->extractFilePath);
  ErrorExit(12, run->enumeration.offendingName);
}
