/*
 * Packs a sequence of names into byte blocks by coding each against the one before, and reads them
 * back through a cursor. AppendCodedName writes three lengths and the differing bytes; DecodeName
 * rebuilds a name in place from the cursor's previous one, so names can only be decoded forwards.
 * Names coded whole at the start of each group give SeekName its entry points, and NextName
 * carries on from there.
 */
#include "dos/coded_names.h"

#include <algorithm>

namespace {

constexpr uint32_t kGroupNames = 16;
constexpr size_t kBlockBytes = 4096;
constexpr size_t kLengthBytes = 5;  // the most a length takes

// Seven bits a byte, lowest first, the high bit set on all but the last: 300 becomes 0xAC 0x02.
void PutLength(unsigned char** at, size_t length) {
  while (length >= 0x80) {
    *(*at)++ = static_cast<unsigned char>(length | 0x80);
    length >>= 7;
  }
  *(*at)++ = static_cast<unsigned char>(length);
}

size_t TakeLength(const unsigned char** at) {
  size_t length = 0;
  for (int shift = 0;; shift += 7) {
    const unsigned char byte = *(*at)++;
    length |= static_cast<size_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return length;
  }
}

/// Decodes the name at `cursor->block`, `cursor->offset` against `cursor->name`, moving past it.
void DecodeName(NameCursor* cursor) {
  const CodedNames& names = *cursor->names;
  // No name straddles two blocks, so reaching the fill means that the next name starts the next
  // block.
  if (cursor->offset == names.blockFill[cursor->block]) {
    ++cursor->block;
    cursor->offset = 0;
  }
  const unsigned char* start = names.blocks[cursor->block].get() + cursor->offset;
  const unsigned char* at = start;
  const size_t shared = TakeLength(&at);
  const size_t differing = TakeLength(&at);
  const size_t ending = TakeLength(&at);
  std::string& name = cursor->name;
  const size_t before = name.size();
  const size_t length = shared + differing + ending;
  // The shared end moves behind the differing bytes; the shared beginning stays.
  char* const end = name.data() + before;
  // The old and new places of the end may overlap. A growing name is resized first and copied from
  // the back, through a fresh data() since resize may move the bytes; a shrinking one is copied
  // before resize cuts its end off.
  if (length >= before) {
    name.resize(length);
    std::copy_backward(name.data() + before - ending, name.data() + before, name.data() + length);
  } else {
    std::copy(end - ending, end, name.data() + shared + differing);
    name.resize(length);
  }
  std::copy(at, at + differing, name.data() + shared);
  cursor->offset += static_cast<uint32_t>(at + differing - start);
}

}  // namespace

void AppendCodedName(CodedNames* names, std::string_view name) {
  const bool whole = names->count % kGroupNames == 0;
  size_t shared = 0, ending = 0;
  const std::string& last = names->last;
  if (!whole) {
    const size_t common = std::min(last.size(), name.size());
    while (shared < common && last[shared] == name[shared]) ++shared;
    // Bounded by what the beginning left over, so that no byte counts twice: "AAA" after "AA"
    // shares 2 at the beginning and 0 at the end, leaving 1 differing.
    while (ending < common - shared &&
           last[last.size() - 1 - ending] == name[name.size() - 1 - ending]) {
      ++ending;
    }
  }
  size_t differing = name.size() - shared - ending;
  size_t room = 3 * kLengthBytes + differing;
  if (names->blocks.empty() || names->blockFill.back() + room > kBlockBytes) {
    // A new block begins with a name coded whole.
    shared = ending = 0;
    differing = name.size();
    room = 3 * kLengthBytes + differing;
    // A name too long for an ordinary block gets one of its own size.
    names->blocks.push_back(std::make_unique<unsigned char[]>(std::max(kBlockBytes, room)));
    names->blockFill.push_back(0);
  }
  const auto block = static_cast<uint32_t>(names->blocks.size() - 1);
  // Noted only after the block is chosen, as the name may have opened a new one.
  if (whole) names->groups.push_back({block, names->blockFill.back()});
  unsigned char* const start = names->blocks.back().get() + names->blockFill.back();
  unsigned char* at = start;
  PutLength(&at, shared);
  PutLength(&at, differing);
  PutLength(&at, ending);
  std::copy(name.begin() + static_cast<ptrdiff_t>(shared),
            name.begin() + static_cast<ptrdiff_t>(shared + differing), at);
  names->blockFill.back() += static_cast<uint32_t>(at + differing - start);
  names->last.assign(name);
  ++names->count;
}

void SeekName(const CodedNames& names, uint32_t index, NameCursor* cursor) {
  // Decoding on from the cursor works only forwards and within its group: from 18 to 30 takes 12
  // steps, while 33 starts afresh at 32.
  if (cursor->names != &names || index < cursor->index || cursor->index >= names.count ||
      index / kGroupNames != cursor->index / kGroupNames) {
    cursor->names = &names;
    cursor->index = names.count;
    if (index >= names.count) return;
    const CodedNames::Place& place = names.groups[index / kGroupNames];
    cursor->block = place.block;
    cursor->offset = place.offset;
    cursor->name.clear();
    cursor->index = index - index % kGroupNames;
    DecodeName(cursor);
  }
  while (cursor->index < index) {
    DecodeName(cursor);
    ++cursor->index;
  }
}

bool NextName(NameCursor* cursor) {
  const CodedNames& names = *cursor->names;
  // The first test keeps repeated calls at the end from counting past it.
  if (cursor->index >= names.count || ++cursor->index == names.count) {
    cursor->index = names.count;
    return false;
  }
  DecodeName(cursor);
  return true;
}

void ReleaseNamesBefore(CodedNames* names, const NameCursor& cursor) {
  // Stops at the first block already given back, so repeated calls do not walk the whole list. The
  // emptied slots stay, which keeps block numbers valid, but no cursor may start again from a
  // group in them.
  for (uint32_t block = cursor.block; block > 0 && names->blocks[block - 1] != nullptr; --block) {
    names->blocks[block - 1].reset();
  }
}
