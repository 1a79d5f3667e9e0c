#pragma once
// A first template for an archive, made from its tag inventory: the drawing and block names,
// then one column per tag, wide enough for every value seen.
#include <string>
#include <vector>

#include "extract/tag_inventory.h"

struct StarterTemplate {
  std::string text;                  // the template file's lines, each ending in CR LF
  std::vector<std::string> leftOut;  // tags that no template line can name, in inventory order
};

/// BL:DWGNAME, BL:NAME, then one line per tag in the order of the sorted inventory, a tag found
/// under several blocks once: N with the width and the decimal places of the numbers seen when
/// every value is a number, C otherwise, as wide as the longest value and at least as the tag
/// (at most 255). A tag that a template cannot hold (empty, with a blank, a line end or a
/// Ctrl-Z in it, read as a field or setting line, or too long for one line) is left out.
StarterTemplate MakeStarterTemplate(const TagInventory& inventory);
