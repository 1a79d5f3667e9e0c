#pragma once
// The entry functions of the fuzz targets. Each libFuzzer program calls one of them from
// LLVMFuzzerTestOneInput; the corpus replay test calls all three over the stored corpora.
#include <cstddef>
#include <cstdint>

/// The bytes as a drawing file through the whole drawing pass into a scratch extract file.
int FuzzDrawing(const uint8_t* data, size_t size);

/// The bytes as a template file, then one SDF and one CDF line written with its fields.
int FuzzTemplate(const uint8_t* data, size_t size);

/// The bytes, up to the first NUL, as the drawing argument: parsed into drawing specifications
/// and, when they stay inside the scratch tree, enumerated through the drawing pass.
int FuzzDrawingArgument(const uint8_t* data, size_t size);
