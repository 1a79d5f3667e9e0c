#pragma once
// The drawings that the PATHs of the modern command line name: a file is taken as it is; a
// folder is searched with its subfolders for files ending in .dwg or .bak (any case). Each
// folder's entries are taken in byte order of their names, a subfolder where its name falls
// (depth first), so `ls` in the C locale shows the same order. Entries whose name begins with a
// dot are hidden and skipped; a folder reached a second time (through a link: a link loop, or
// two links to one folder) is not searched again.
#include <cstdint>
#include <string>
#include <vector>

/// One drawing found, with the identity of its file.
struct HostDrawing {
  std::string path;  // the PATH given, or the folder's path joined with the names below it
  uint64_t device = 0;
  uint64_t inode = 0;
};

/// What the search found and what it has to say about it.
struct HostDrawingSearch {
  std::vector<HostDrawing> drawings;  // in reading order
  std::vector<std::string> warnings;  // in the order met, each without "warning: " or line end
  bool pathFailed = false;  // a PATH that does not exist, holds no drawing, or a folder unread
};

/// True when `name` ends in ".dwg" or ".bak" in any letter case and has a name before it.
bool IsDrawingFileName(const std::string& name);

/// Searches every PATH of `paths`, in order.
HostDrawingSearch FindHostDrawings(const std::vector<std::string>& paths);
