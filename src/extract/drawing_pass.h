#pragma once
// The drawing pass: one drawing file through the reader, one extract line per qualifying
// insertion.
#include "extract/drawing_context.h"

/// Runs the whole pass for the drawing at the DOS path context->drawingPath and appends its
/// lines to context->extractBytes; says how it ended. A drawing of another version, or one whose
/// header or tables are damaged, gives no lines; a damaged entity stream keeps the lines of the
/// insertions before the damage. Shows nothing: the caller reports the outcome.
DrawingOutcome ExtractDrawing(DrawingContext* context);
