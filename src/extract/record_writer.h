#pragma once
// The extract record writer: one line per qualifying insertion, each field in SDF (fixed width)
// or CDF (delimited, text quoted) form, appended to the drawing's extract bytes.
#include <cstdint>

#include "template/line_plan.h"

struct DrawingContext;

/// Appends one line to the drawing's extract bytes: one field per entry of `plan`, in order,
/// from its insertSnapshot, its name lists and its attribute values; then the line end.
void WriteExtractRecord(DrawingContext* context, const LinePlan& plan);

/// Appends one text field of `width` characters (a negative width counts as 0): SDF filled with
/// blanks on the right, CDF quoted and preceded by the delimiter unless it is the line's first.
void WriteTextField(DrawingContext* context, const char* text, int16_t width);

/// Appends one number with `precision` decimal places (above 10 taken as 10, negative as 0):
/// SDF right-aligned in at least `width` characters, CDF after the delimiter and, unless the
/// value is negative, a blank; the first field of a line gets neither.
void WriteNumberField(DrawingContext* context, double value, int16_t width, int16_t precision);
