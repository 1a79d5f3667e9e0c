#pragma once
// The drawing pass: one drawing file through the reader, one extract line per qualifying
// insertion.

/// Runs the whole pass for the drawing at the DOS path `path` and writes its lines into
/// extractFile. Ends the run with code 3 when the drawing cannot be opened.
void ExtractDrawing(const char* path);
