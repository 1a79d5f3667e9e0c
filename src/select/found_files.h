#pragma once
// The files a search has found, each by its identity (volume and file number) with the number of
// its drawing in reading order, so that a file reached a second time is known, and the drawing it
// came as first. A file takes 8 bytes (a little more while its table grows) as long as its file
// number is below 2^42 and fewer than 2^32 drawings are found; any other is kept at its full size.
// Nothing is ever dropped or merged: a file found is always known again.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

/// The files found, by identity.
struct FoundFiles {
  /// The files of one volume, in tables by the low bits of their file numbers; each entry holds
  /// the rest of its file number (high 32 bits) and its drawing (low 32 bits), in order.
  struct Volume {
    uint64_t device = 0;
    std::vector<std::vector<uint64_t>> tables;
  };
  std::vector<Volume> volumes;
  std::map<std::pair<uint64_t, uint64_t>, uint64_t> others;  // device and inode: drawing
};

/// Whether the file of `device` and `inode` was found, and as which drawing.
bool FindFoundFile(const FoundFiles& files, uint64_t device, uint64_t inode, uint64_t* drawing);

/// Records the file of `device` and `inode`, which FindFoundFile does not know, as `drawing`.
void AddFoundFile(FoundFiles* files, uint64_t device, uint64_t inode, uint64_t drawing);
