#pragma once
// A first template for an archive, made from its tag inventory: the drawing and block names,
// then one column per tag, wide enough for every value seen.
#include <string>
#include <vector>

#include "extract/codepage.h"
#include "extract/tag_inventory.h"

struct StarterTemplate {
  std::string text;                  // the template file's lines, each ending in CR LF
  std::vector<std::string> leftOut;  // tags that no template line can name, in inventory order
  size_t tagColumns = 0;             // the lines of tags
  size_t numberColumns = 0;          // of them N columns
  size_t blocks = 0;                 // the blocks the tags were found under
};

/// BL:DWGNAME, BL:PATH, BL:NAME, then one line per tag in the order of the sorted inventory, a
/// tag found under several blocks once: N with the width and the decimal places of the numbers
/// seen when an N column writes every value back unchanged (TagIsNumeric), C otherwise, as wide
/// as the longest value and at least as the tag (at most 255). A tag that a template cannot hold
/// (empty, with a blank, a line end or a Ctrl-Z in it, read as a field or setting line, or too long
/// for one line) is left out.
StarterTemplate MakeStarterTemplate(const TagInventory& inventory);

/// The entries of `inventory` under the blocks named in `names`, compared without regard to the
/// case of a to z (a block name as UTF-8 through `codepage`, as the inventory shows it), in
/// `unmatched` the names that no block of the inventory has.
TagInventory InventoryOfBlocks(const TagInventory& inventory, const std::vector<std::string>& names,
                               Codepage codepage, std::vector<std::string>* unmatched);
