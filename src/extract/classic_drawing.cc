#include "extract/classic_drawing.h"

#include <cstdio>
#include <memory>

#include "base/error_exit.h"
#include "base/run_state.h"
#include "dos/console.h"
#include "dos/terminal.h"
#include "extract/drawing_context.h"
#include "extract/drawing_pass.h"

namespace {

/// Hands the drawing's extract bytes to the extract file. A write the file could not take ends
/// the run at once: a run that lost lines is no complete run, and the drawings after it would
/// lose theirs too.
void WriteExtractBytes(DrawingContext* context) {
  WriteText(&extractFile, context->extractBytes.data(), context->extractBytes.size());
  context->extractBytes.clear();
  if (extractFile.failed) ExtractFileWriteFailed();
}

/// Reports how the pass ended, once its lines are written.
void ReportOutcome(const DrawingContext& context, DrawingOutcome outcome) {
  const char* path = context.drawingPath.c_str();
  if (outcome == DrawingOutcome::kOtherVersion) {
    std::printf("\n%s -- Invalid AutoCAD version\n", path);
  } else if (outcome == DrawingOutcome::kDamaged) {
    std::printf("\n%s -- Damaged drawing file\n", path);
  }
}

}  // namespace

void ProcessEnumeratedDrawing(const char* path) {
  std::fputc('\r', ErrorStream());
  ConsoleClearToEndOfLine();
  auto drawing = std::make_unique<DrawingContext>();
  DrawingContext* context = drawing.get();
  context->drawingPath = path;
  SetExtractDrawingName(context, path);
  context->handOverExtractBytes = [](DrawingContext* full) {
    WriteExtractBytes(full);
    return true;
  };
  const DrawingOutcome outcome = ExtractDrawing(context);
  if (outcome == DrawingOutcome::kCannotOpen) {
    std::printf("\nError opening file %s\n", path);
    ErrorExit(3);
  }
  WriteExtractBytes(context);
  ReportOutcome(*context, outcome);
}
