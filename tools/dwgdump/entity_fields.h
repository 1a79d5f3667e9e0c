#pragma once
// The JSON form of the current entity and of an extended data item.
#include <cstdint>
#include <string>

#include "dwg/drawing_reader.h"
#include "json_line.h"

/// Adds the record, header and common fields of the reader's entityRecord and every field that the
/// type's decoder sets. `jumps` is the number of jump records followed to reach it; `decoded` what
/// ReadEntityBody returned.
void PrintEntityFields(JsonLine* line, const DrawingReader& reader, int32_t jumps, int decoded);

/// One extended data item as a JSON object: its group code and the value of that code.
std::string ExtendedItemJson(const ExtendedDataItem& item);
