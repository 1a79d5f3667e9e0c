#pragma once
// The drawings that the PATHs of the modern command line name: a file is taken as it is; a
// folder is searched with its subfolders for files ending in .dwg (any case), and .bak too when
// the backups are asked for. A file reached a second time (named twice, named and found in a
// folder, or through a link) is reported and taken once. Each
// folder's entries are taken in byte order of their names, a subfolder where its name falls
// (depth first), so `ls` in the C locale shows the same order. Entries whose name begins with a
// dot are hidden and skipped; a folder reached a second time (through a link: a link loop, or
// two links to one folder) is not searched again. The search goes a step at a time, so that the
// run can show how far it has come.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/host_file_system.h"

/// One drawing found, with the identity of its file.
struct HostDrawing {
  std::string path;  // the PATH given, or the folder's path joined with the names below it
  uint64_t device = 0;
  uint64_t inode = 0;
};

/// A folder being searched: its path, its entries in byte order, the next one to take.
struct OpenHostFolder {
  std::string path;
  std::vector<HostDirectoryName> entries;
  size_t next = 0;
};

/// What the search found and what it has to say about it, and where it stands.
struct HostDrawingSearch {
  std::vector<HostDrawing> drawings;  // in reading order
  std::vector<std::string> warnings;  // in the order met, each without "warning: " or line end
  bool pathFailed = false;      // a PATH that does not exist, holds no drawing, or a folder unread
  bool pathMissing = false;     // a PATH that does not exist, or is neither a file nor a folder
  bool includeBackups = false;  // folders give their .bak files too

  std::vector<std::string> paths;  // the PATHs, and the next one to search
  size_t nextPath = 0;
  std::vector<OpenHostFolder> stack;  // the folders of the PATH being searched, innermost last
  std::string folderPath;             // that PATH, when it is a folder
  size_t drawingsBefore = 0;          // drawings found before it
  bool failedBefore = false;          // pathFailed before it
  std::set<std::pair<uint64_t, uint64_t>> foldersSeen;        // device and inode
  std::map<std::pair<uint64_t, uint64_t>, size_t> filesSeen;  // device and inode: drawing
};

/// True when `name` ends in ".dwg", or with `includeBackups` in ".bak", in any letter case and
/// has a name before it.
bool IsDrawingFileName(const std::string& name, bool includeBackups = false);

/// Starts a search of every PATH of `paths`, in order; `includeBackups`: folders give their
/// .bak files too.
void BeginHostDrawingSearch(HostDrawingSearch* search, const std::vector<std::string>& paths,
                            bool includeBackups = false);

/// Takes about `entries` more folder entries or PATHs; false once the search is complete.
bool ContinueHostDrawingSearch(HostDrawingSearch* search, size_t entries);

/// The folder being searched now; "" between folders.
std::string CurrentSearchFolder(const HostDrawingSearch& search);

/// Searches every PATH of `paths`, in order, whole.
HostDrawingSearch FindHostDrawings(const std::vector<std::string>& paths,
                                   bool includeBackups = false);
