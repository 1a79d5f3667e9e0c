#pragma once
// The classic run's drawings through the drawing engine: each enumerated drawing is opened when
// it is found and read by the engine's workers; the run writes the results back in the order the
// drawings were found, one drawing after another: its lines into the extract file, then its
// message on the screen. Messages of the enumeration itself ("Path too long") take their place
// among them.
#include <string>

struct DrawingEngine;

/// Opens the drawing at the DOS path `path` and hands it to `engine`; then writes the results
/// that are ready, as many as the engine needs to have room again. A drawing that cannot be
/// opened ends the run with code 3 once everything before it is written; a write the extract
/// file cannot take ends it with code 12.
void SubmitEnumeratedDrawing(DrawingEngine* engine, const char* path);

/// Hands `text` to `engine`, to be written to standard output once everything before it is.
void SubmitEnumeratedMessage(DrawingEngine* engine, std::string text);

/// Writes the results of everything submitted, then stops the engine.
void FinishEnumeratedDrawings(DrawingEngine* engine);
