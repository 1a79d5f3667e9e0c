#pragma once
// What a run says of a drawing and of its values, worded as the modern command line words it.
// These texts repeat those of the modern command line's run (src/run/modern_run.cc) until both
// front ends take them from one place.
#include <cstdint>
#include <string>

#include "extract/drawing_context.h"

namespace tagsift {

/// `count` in decimal with a comma between groups of three digits: "1,204".
std::string GroupedCount(uint64_t count);

/// "1 line", "2 lines", ...
std::string Counted(uint64_t count, const char* one, const char* many);

/// Whether `bytes` begin with a version string: "AC" and four digits or points.
bool HasVersionString(std::string_view bytes);

/// What a file that is no drawing of the versions read is ("an empty file", ...).
std::string WhatTheFileIs(const DrawingContext& context);

/// Where the entities of a drawing are damaged, and how.
std::string WhereTheDamageIs(const EntityDamage& damage);

/// The report of a drawing whose entities are damaged: where, and what of it is kept
/// (`insertions`: for the inventory).
std::string EntityDamageReport(const DrawingContext& context, uint64_t lines, bool insertions);

/// "damaged drawing header", "damaged block table", ...
const char* DamagedPartName(DamagedPart part);

}  // namespace tagsift
