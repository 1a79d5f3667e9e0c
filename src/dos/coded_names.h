#pragma once
// Names in sorted order, held by what each does not share with the one before it: the length of
// the beginning it shares, the bytes that differ, the length of the end it shares ("D0000001.DWG"
// after "D0000000.DWG" takes four bytes). They lie in blocks of a few kilobytes, so that a
// sequence read once and written into another (a merge) gives its blocks back as it goes, and
// every sixteenth name notes where it starts, so that any name is found by decoding at most
// sixteen.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// A sequence of coded names, appended in order.
struct CodedNames {
  std::vector<std::unique_ptr<unsigned char[]>> blocks;
  std::vector<uint32_t> blockFill;  // the bytes each block holds
  struct Place {
    uint32_t block = 0;
    uint32_t offset = 0;
  };
  std::vector<Place> groups;  // where every sixteenth name starts, coded whole
  uint32_t count = 0;
  std::string last;  // the name appended last, which the next is coded against
};

/// Appends `name` at the end of `names`. Throws std::bad_alloc when memory runs out.
void AppendCodedName(CodedNames* names, std::string_view name);

/// Where a reading of coded names stands: the name it is at, and where the next one starts.
struct NameCursor {
  const CodedNames* names = nullptr;
  uint32_t index = 0;  // of `name`; names->count when there is none
  uint32_t block = 0;
  uint32_t offset = 0;
  std::string name;
};

/// Sets `cursor` on the name of `index` of `names` (at the end when there is none). Cheapest
/// when it moves forward by a few names.
void SeekName(const CodedNames& names, uint32_t index, NameCursor* cursor);

/// Moves `cursor` on to the next name; false when there is none.
bool NextName(NameCursor* cursor);

/// Gives back the blocks before the cursor's: for a sequence read once, from its start on.
void ReleaseNamesBefore(CodedNames* names, const NameCursor& cursor);
