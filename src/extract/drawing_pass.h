#pragma once
// The drawing pass: one drawing file through the reader, one extract line per qualifying
// insertion.

/// Runs the whole pass for the drawing at the DOS path `path` and writes its lines into
/// extractFile. Ends the run with code 3 when the drawing cannot be opened. A drawing of
/// another version, or one whose header or tables are damaged, is reported and skipped; a
/// damaged entity stream is reported and keeps the lines written before the damage.
void ExtractDrawing(const char* path);

/// Reads the attributes behind the current INSERT up to its SEQEND, offers each to the
/// attribute columns, and writes the line when one matched. True when the entity stream ended
/// before the SEQEND.
bool GatherAttributes();
