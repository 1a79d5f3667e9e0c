#pragma once
// The classic run's drawings through the drawing engine: each enumerated drawing is opened and
// read by the engine's workers, at the host path the search found for it; the run writes the
// results back in the order the drawings were found, one drawing after another: its lines into the
// extract file, then its message on the screen. Messages of the enumeration itself ("Path too
// long") take their place among them.
#include <cstdint>
#include <string>

#include "dos/file_stream.h"
#include "dos/path.h"
#include "extract/drawing_context.h"
#include "extract/drawing_engine.h"
#include "select/enumeration.h"
#include "template/template.h"

/// One run of the classic command line: its template and line form, its extract file, its
/// enumeration of the drawings and the engine that reads them. It takes the drawings the
/// enumeration finds, and the engine's results back: the lines into the extract file, the
/// messages on the screen.
struct ClassicRun : FoundDrawings, ResultSink {
  LineTemplate lineTemplate;
  int16_t outputFormat = kOutputSdf;
  TextOutputStream extractFile;
  char extractFilePath[kDosPathSize] = "";
  Enumeration enumeration;
  DrawingEngine engine;
  /// Whether each drawing's "\r" is held back (1: the error stream is no terminal; -1: not yet
  /// known), and how many are.
  int holdReturns = -1;
  size_t heldReturns = 0;

  /// Hands the drawing at the DOS path `path` to the engine, which opens it at `hostPath` (empty:
  /// the run opens `path` here); then writes the results that are ready, as many as the engine
  /// needs to have room again. A drawing that cannot be opened ends the run with code 3 once
  /// everything before it is written; a write the extract file cannot take ends it with code 12.
  void Drawing(const char* path, const std::string& hostPath) override;

  /// Hands `text` to the engine, to be written to standard output once everything before it is.
  void Message(std::string text) override;

  /// The engine's results, written as they come back.
  bool TakeMessage(const std::string& text) override;
  bool TakeLines(DrawingContext* drawing) override;
  bool TakeDrawing(DrawingContext* drawing, DrawingOutcome outcome) override;
};

/// Before anything is shown: waits for the extract file's cut and makes the writes held back for
/// it; a failure among them ends the run as it would have when the open or the write was made.
void SettleExtractFile(ClassicRun* run);

/// Writes the results of everything submitted, then stops the engine.
void FinishEnumeratedDrawings(ClassicRun* run);

/// Writes "\nError writing extract file %s\n" with the extract file's path to standard output
/// and ends the run with code 12: lines that the extract file did not take are lost.
[[noreturn]] void ExtractFileWriteFailed(ClassicRun* run);
