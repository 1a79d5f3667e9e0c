#pragma once
// The drawings that the PATHs of the modern command line name: a file is taken as it is; a
// folder is searched with its subfolders for files ending in .dwg (any case), and .bak too when
// the backups are asked for. A file reached a second time (named twice, named and found in a
// folder, or through a link) is reported and taken once. Each folder's entries are taken in byte
// order of their names, a subfolder where its name falls (depth first), so `ls` in the C locale
// shows the same order. Entries whose name begins with a dot are hidden and skipped; a folder
// reached a second time (through a link: a link loop, or two links to one folder) is not
// searched again.
//
// The search hands out one drawing at a time, so that a run reads each as it is found: it keeps
// the sorted entries of the folders it is in, the folders it has entered, and 8 bytes for each
// file found (the identity that tells it when that file comes again), never the drawings found.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host_file_system.h"
#include "select/found_files.h"

/// One drawing found, with the identity of its file.
struct HostDrawing {
  std::string path;  // the PATH given, or the folder's path joined with the names below it
  uint64_t device = 0;
  uint64_t inode = 0;
  // The file's size as the search found it; -1 when the host does not tell, kListedRegularFile
  // (host_file.h) when the folder's listing told that it is a regular file, without its size.
  int64_t size = -1;
};

/// An entry of a folder being searched, in 12 bytes: where its name is in the folder's text, its
/// type (links are followed; dangling ones are kOther), and what the listing told besides.
struct OpenFolderEntry {
  uint32_t nameAndType = 0;  // the name's offset times 4, plus its HostEntryType
  // kOther: why the type could not be told (errno; a dangling link: ENOENT); kFile: its file
  // number as the listing told it (HostDirectoryName::inode; 0 when not told). Low half first.
  uint32_t detail[2] = {};
};

/// An entry for the name at `name` in the folder's text, of `type`, with `detail`.
inline OpenFolderEntry MakeFolderEntry(uint32_t name, HostEntryType type, uint64_t detail) {
  return {name << 2 | static_cast<uint32_t>(type),
          {static_cast<uint32_t>(detail), static_cast<uint32_t>(detail >> 32)}};
}

inline uint32_t FolderEntryName(const OpenFolderEntry& entry) { return entry.nameAndType >> 2; }

inline HostEntryType FolderEntryType(const OpenFolderEntry& entry) {
  return static_cast<HostEntryType>(entry.nameAndType & 3);
}

inline uint64_t FolderEntryDetail(const OpenFolderEntry& entry) {
  return uint64_t{entry.detail[1]} << 32 | entry.detail[0];
}

/// A folder being searched: its path, its volume, its entries in byte order, the next one to
/// take.
struct OpenHostFolder {
  std::string path;
  uint64_t device = 0;
  std::string names;  // the entries' names, each ended by a NUL
  std::vector<OpenFolderEntry> entries;
  size_t next = 0;
  uint32_t number = 0;  // in the order the folders were entered
  // The status of one of its entries has been had: its files can be examined, and the listing's
  // word that an entry is a regular file, with its number, stands for the file's status.
  bool examined = false;
};

/// Where the drawings from one on came from, up to the next origin: the folder of that number,
/// or the PATHs from `path` on, one drawing each.
struct DrawingOrigin {
  uint64_t firstDrawing = 0;
  uint32_t folder = 0;
  uint32_t path = 0;
  bool fromPaths = false;
};

/// A search of the PATHs, and where it stands.
struct HostDrawingSearch {
  std::vector<std::string> warnings;  // met and not taken yet, in order, each without "warning: "
  uint64_t found = 0;                 // drawings handed out so far
  bool pathFailed = false;      // a PATH that does not exist, holds no drawing, or a folder unread
  bool pathMissing = false;     // a PATH that does not exist, or is neither a file nor a folder
  bool includeBackups = false;  // folders give their .bak files too

  std::vector<std::string_view> paths;  // the PATHs (the caller's), and the next one to search
  size_t nextPath = 0;
  std::vector<OpenHostFolder> stack;  // the folders of the PATH being searched, innermost last
  std::string folderPath;             // that PATH, when it is a folder
  uint64_t foundBefore = 0;           // drawings found before it
  bool failedBefore = false;          // pathFailed before it
  std::map<std::pair<uint64_t, uint64_t>, uint32_t> foldersSeen;  // device and inode: number
  std::vector<std::string> folderPaths;                           // by number
  FoundFiles files;                                               // the files found, by drawing
  std::vector<DrawingOrigin> origins;  // in the order of their first drawings
  // The files of the folder last looked into for the path of a drawing found before.
  uint32_t namedFolder = UINT32_MAX;
  std::vector<HostDrawing> namedFiles;
};

/// True when `name` ends in ".dwg", or with `includeBackups` in ".bak", in any letter case and
/// has a name before it.
bool IsDrawingFileName(const std::string& name, bool includeBackups = false);

/// Starts a search of every PATH of `paths`, in order, whose texts stay where they are until the
/// search ends; `includeBackups`: folders give their .bak files too.
void BeginHostDrawingSearch(HostDrawingSearch* search, std::vector<std::string_view> paths,
                            bool includeBackups = false);

/// How far a step of the search came.
enum class SearchStep : uint8_t {
  kDrawing,  // a drawing was found
  kGoingOn,  // none yet in the entries taken: the search goes on
  kDone,     // the search is complete
};

/// Searches on until the next drawing, which it puts in `drawing`, or for about `entries` folder
/// entries or PATHs at most. The warnings met on the way are added to search->warnings, for the
/// caller to take.
SearchStep NextHostDrawing(HostDrawingSearch* search, HostDrawing* drawing,
                           size_t entries = SIZE_MAX);

/// The folder being searched now; "" between folders.
std::string CurrentSearchFolder(const HostDrawingSearch& search);

/// Everything a search finds, in order.
struct HostDrawingList {
  std::vector<HostDrawing> drawings;
  std::vector<std::string> warnings;
  bool pathFailed = false;
  bool pathMissing = false;
};

/// Searches every PATH of `paths`, in order, whole.
HostDrawingList FindHostDrawings(const std::vector<std::string>& paths,
                                 bool includeBackups = false);
