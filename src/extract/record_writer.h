#pragma once
// The extract record writer: one line of the extract file per qualifying insertion, each field
// in SDF (fixed width) or CDF (delimited, text quoted) form.
#include <cstdint>
#include <vector>

#include "dos/path.h"
#include "template/template.h"

/// The file name, without drive, directory and extension, of the drawing being processed.
extern char extractDrawingName[kDosNameSize];

/// Takes the name part of `path` into extractDrawingName.
void SetExtractDrawingName(const char* path);

/// Writes one line into extractFile: one field per entry of `fields`, in order, from the
/// insertSnapshot, the name lists and the attribute columns; then the line end. Ends the run
/// with code 12 once a write to the extract file has failed (a full disk).
void WriteExtractRecord(const std::vector<TemplateField>& fields);

/// Writes one text field of `width` characters (a negative width counts as 0): SDF filled with
/// blanks on the right, CDF quoted and preceded by the delimiter unless it is the line's first.
void WriteTextField(const char* text, int16_t width);

/// Writes one number with `precision` decimal places (above 10 taken as 10, negative as 0):
/// SDF right-aligned in at least `width` characters, CDF after the delimiter and, unless the
/// value is negative, a blank; the first field of a line gets neither.
void WriteNumberField(double value, int16_t width, int16_t precision);
