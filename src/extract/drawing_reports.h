#pragma once
// What a run says of a drawing and of its values, worded as the modern command line words it,
// for the modern command line and the library alike; and what both take of a drawing's results.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/counted_text.h"
#include "extract/codepage.h"
#include "extract/drawing_context.h"
#include "extract/tag_inventory.h"
#include "template/template.h"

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

/// The inventory's texts of one drawing in UTF-8, each through the drawing's own code page, so
/// that drawings of different pages list their tags alike.
void InventoryTextsAsUtf8(TagInventory* drawing, Codepage codepage);

/// Whether an attribute column before `column` has its tag (that column takes its values, and
/// the template's reading has said so).
bool AnEarlierColumnHasTheTag(const std::vector<AttributeField>& columns, size_t column);

/// The drawings that may be read at once with the file handles the process has left: each may
/// hold its file and, while a long path is opened, a folder; a few stay free for the run's own
/// files.
int JobsTheFileHandlesAllow();
