/*
 * Records files by device and inode and finds their drawing numbers again. The inode's low 10 bits
 * pick a table in its volume; the remaining bits and the drawing number share one sorted 64-bit
 * entry, and what does not fit goes to a map. Adding does not check the tables for duplicates, so
 * look up first.
 */
#include "select/found_files.h"

#include <algorithm>

namespace {

constexpr int kTableBits = 10;
constexpr uint64_t kTables = uint64_t{1} << kTableBits;
constexpr uint64_t kCompact = uint64_t{1} << 32;  // the bound of both halves of an entry

const FoundFiles::Volume* VolumeOf(const FoundFiles& files, uint64_t device) {
  for (const FoundFiles::Volume& volume : files.volumes) {
    if (volume.device == device) return &volume;
  }
  return nullptr;
}

/// The first entry of `table` whose file number is `high` or above.
std::vector<uint64_t>::const_iterator FirstFrom(const std::vector<uint64_t>& table, uint64_t high) {
  // With its drawing bits zero, the key is the smallest entry possible for `high`, so the search
  // finds the file whatever its drawing.
  return std::lower_bound(table.begin(), table.end(), high << 32);
}

}  // namespace

bool FindFoundFile(const FoundFiles& files, uint64_t device, uint64_t inode, uint64_t* drawing) {
  const uint64_t high = inode >> kTableBits;
  if (high < kCompact) {
    if (const FoundFiles::Volume* volume = VolumeOf(files, device)) {
      const std::vector<uint64_t>& table = volume->tables[inode & (kTables - 1)];
      const auto at = FirstFrom(table, high);
      if (at != table.end() && (*at >> 32) == high) {
        *drawing = *at & (kCompact - 1);
        return true;
      }
    }
  }
  // A small inode can be here too: a drawing number of 2^32 or more sends its file to the map.
  const auto other = files.others.find({device, inode});
  if (other == files.others.end()) return false;
  *drawing = other->second;
  return true;
}

void AddFoundFile(FoundFiles* files, uint64_t device, uint64_t inode, uint64_t drawing) {
  const uint64_t high = inode >> kTableBits;
  if (high >= kCompact || drawing >= kCompact) {
    files->others.emplace(std::make_pair(device, inode), drawing);
    return;
  }
  auto volume = std::find_if(files->volumes.begin(), files->volumes.end(),
                             [device](const FoundFiles::Volume& v) { return v.device == device; });
  if (volume == files->volumes.end()) {
    volume = files->volumes.insert(volume, FoundFiles::Volume{device, {}});
    volume->tables.resize(kTables);
  }
  // Inode 5000 as drawing 7 goes to table 904 as (4 << 32) | 7.
  std::vector<uint64_t>& table = volume->tables[inode & (kTables - 1)];
  // Grown by a quarter at a time rather than doubled: the tables are most of what a search keeps.
  if (table.size() == table.capacity()) table.reserve(table.size() + table.size() / 4 + 4);
  // Searched only after the reserve, which may move the entries and invalidate iterators.
  const auto at = table.begin() + (FirstFrom(table, high) - table.cbegin());
  table.insert(at, (high << 32) | drawing);
}
