#pragma once
// The tag inventory of an archive: for every block whose insertions carry attributes, each tag
// with how often and in how many drawings it occurs, how long its values are and whether they
// are numbers, as the extract would see them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// One attribute of an insertion: its tag upper-cased (a to z, as tags are matched) and its
/// value as an attribute column receives it (at most 256 characters).
struct TagValue {
  std::string tag;
  std::string value;
};

/// The attributes of one insertion, one per tag, in the order the tags first appear.
struct InsertionTags {
  std::string block;  // the block name an extract line gives the insertion
  std::vector<TagValue> attributes;
};

/// Starts the next insertion: `block` and no attribute.
void BeginInsertionTags(InsertionTags* insertion, std::string_view block);

/// Adds one attribute of the insertion (texts without a NUL, as the reader gives them). A later
/// attribute with the same tag replaces the value of the earlier one, as it does in an extract
/// column.
void AddInsertionTag(InsertionTags* insertion, std::string_view tag, std::string_view value);

/// What the values of one tag under one block were.
struct TagEntry {
  std::string block;
  std::string tag;
  int64_t insertions = 0;
  int64_t drawings = 0;
  size_t width = 0;        // the longest value, in characters
  bool allNumbers = true;  // every value that is not blank is a number that an N column of
                           // `precision` writes back unchanged: no leading zero (but a single
                           // 0 before the point), no plus, no blank, no exponent, and the same
                           // decimal places in every one
  bool anyValue = false;   // some value is not blank
  int precision = 0;       // the decimal places of the numbers, at most 10
  size_t wholeWidth = 0;   // sign and whole-number digits of the widest number
  std::string sample;      // the first value that is not blank
};

/// Whether the extract can write the tag as a number and change none of its values: some value
/// is given and every given value is such a number.
bool TagIsNumeric(const TagEntry& entry);

/// The tags of one drawing, or of a whole run.
struct TagInventory {
  std::vector<TagEntry> entries;                      // in the order of first appearance
  std::unordered_map<std::string, size_t> positions;  // block, '\0', tag: entry
  size_t longestDrawingName = 0;                      // of the drawings that gave an entry
  size_t longestDrawingPath = 0;                      // of the drawings that gave an entry
  int64_t insertions = 0;                             // insertions with at least one attribute
};

/// Adds one insertion of one drawing to that drawing's inventory.
void AddInsertion(TagInventory* drawing, const InsertionTags& insertion);

/// Adds a drawing's inventory to the run's; drawings are merged in the order they were found,
/// so that the run keeps the order of first appearance. `drawingName` and `drawingPath` are what
/// BL:DWGNAME and BL:PATH write for it.
void MergeDrawingTags(TagInventory* run, const TagInventory& drawing, std::string_view drawingName,
                      std::string_view drawingPath = {});

/// The entries sorted by block name (byte order), each block's tags in the order of first
/// appearance.
std::vector<const TagEntry*> SortedTagEntries(const TagInventory& inventory);
