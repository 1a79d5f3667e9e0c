#pragma once
// One enumerated drawing in the classic run: the drawing pass, then its lines into the extract
// file and its message on the screen, in the order the run shows them.

/// Runs the drawing pass on the drawing at the DOS path `path` and hands its results to the
/// run: its lines go to extractFile, then a drawing of another version or a damaged one is
/// reported on standard output. Ends the run with code 3 when the drawing cannot be opened, and
/// with code 12 once a write to the extract file has failed (a full disk).
void ProcessEnumeratedDrawing(const char* path);
