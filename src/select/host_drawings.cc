// The search of the modern command line's PATHs, over the host's listings of its folders.
#include "select/host_drawings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "base/ascii_case.h"
#include "dos/host_directory.h"
#include "host/host.h"
#include "host/host_file.h"

namespace {

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

void SortByName(std::vector<HostDirectoryName>* entries) {
  std::sort(entries->begin(), entries->end(),
            [](const HostDirectoryName& a, const HostDirectoryName& b) { return a.name < b.name; });
}

/// Whether a folder entry is one the search takes as a drawing, by its name and listed type.
bool IsDrawingEntry(const std::string& name, HostEntryType type, bool includeBackups) {
  return name[0] != '.' && type == HostEntryType::kFile && IsDrawingFileName(name, includeBackups);
}

/// The path of the file `device`, `inode` in the folder of that number, looked up in a listing of
/// the folder made once for every drawing of it named again; the folder's own path when the file
/// is no longer there.
std::string PathInFolder(HostDrawingSearch* search, uint32_t folder, uint64_t device,
                         uint64_t inode) {
  if (search->namedFolder != folder) {
    search->namedFiles.clear();
    search->namedFolder = folder;
    std::vector<HostDirectoryName> entries;
    const std::string& folderPath = search->folderPaths[folder];
    if (CurrentHost().ListDirectory(folderPath, &entries)) {
      SortByName(&entries);
      for (const HostDirectoryName& entry : entries) {
        HostStatus status;
        const std::string path = JoinHostPath(folderPath, entry.name);
        if (IsDrawingEntry(entry.name, entry.type, search->includeBackups) &&
            CurrentHost().StatusOf(path, &status)) {
          search->namedFiles.push_back({path, status.device, status.inode});
        }
      }
    }
  }
  for (const HostDrawing& file : search->namedFiles) {
    if (file.device == device && file.inode == inode) return file.path;
  }
  return search->folderPaths[folder];
}

/// The path under which drawing `number` (handed out before) was found.
std::string PathOfDrawing(HostDrawingSearch* search, uint64_t number, uint64_t device,
                          uint64_t inode) {
  const auto after = std::upper_bound(
      search->origins.begin(), search->origins.end(), number,
      [](uint64_t n, const DrawingOrigin& origin) { return n < origin.firstDrawing; });
  const DrawingOrigin& origin = *(after - 1);
  if (origin.fromPaths) {
    return std::string(search->paths[origin.path + (number - origin.firstDrawing)]);
  }
  return PathInFolder(search, origin.folder, device, inode);
}

/// Notes where the drawing about to be handed out comes from: the innermost folder, or the PATH
/// just started.
void NoteOrigin(HostDrawingSearch* search) {
  const uint64_t number = search->found;
  const bool fromPaths = search->stack.empty();
  const uint32_t path = static_cast<uint32_t>(search->nextPath - 1);
  const uint32_t folder = fromPaths ? 0 : search->stack.back().number;
  if (!search->origins.empty()) {
    const DrawingOrigin& last = search->origins.back();
    if (fromPaths ? last.fromPaths && last.path + (number - last.firstDrawing) == path
                  : !last.fromPaths && last.folder == folder) {
      return;
    }
  }
  search->origins.push_back({number, folder, fromPaths ? path : 0, fromPaths});
}

/// Hands out the drawing at `path` in `drawing`, unless its file was found before (a file whose
/// identity the host does not give, 0 and 0, always counts as new). True when it is handed out.
bool AddDrawing(HostDrawingSearch* search, const std::string& path, const HostStatus& status,
                HostDrawing* drawing) {
  if (status.device != 0 || status.inode != 0) {
    uint64_t first = 0;
    if (FindFoundFile(search->files, status.device, status.inode, &first)) {
      search->warnings.push_back(path + ": the same file as " +
                                 PathOfDrawing(search, first, status.device, status.inode) +
                                 "; read once");
      return false;
    }
    AddFoundFile(&search->files, status.device, status.inode, search->found);
  }
  NoteOrigin(search);
  ++search->found;
  *drawing = {path, status.device, status.inode, status.size};
  return true;
}

/// Reports an entry of a folder whose status the host does not give.
void CannotExamine(HostDrawingSearch* search, const std::string& path, int error) {
  search->warnings.push_back("cannot examine " + path + ": " + std::strerror(error ? error : EIO));
  search->pathFailed = true;
}

/// Lists the folder at `path` and puts it on the stack; a folder seen before, or one that cannot
/// be read, is reported instead. False for a folder seen before.
bool EnterFolder(HostDrawingSearch* search, const std::string& path, const HostStatus& status) {
  const auto number = static_cast<uint32_t>(search->folderPaths.size());
  if (!search->foldersSeen.try_emplace({status.device, status.inode}, number).second) {
    search->warnings.push_back(path + ": a folder searched already (a link); skipped");
    return false;
  }
  search->folderPaths.push_back(path);
  OpenHostFolder folder{path, status.device, {}, {}, 0, number};
  errno = 0;
  const bool listed = CurrentHost().VisitDirectory(path, [&folder](HostDirectoryName&& entry) {
    // The offsets take 30 bits: a folder's names beyond them are as much as memory can hold.
    if (folder.names.size() + entry.name.size() >= UINT32_MAX / 4) throw std::bad_alloc();
    const uint64_t detail = entry.type == HostEntryType::kFile ? entry.inode
                            : entry.type == HostEntryType::kOther
                                ? static_cast<uint32_t>(entry.error)
                                : 0;
    folder.entries.push_back(
        MakeFolderEntry(static_cast<uint32_t>(folder.names.size()), entry.type, detail));
    folder.names.append(entry.name).push_back('\0');
  });
  if (!listed) {
    search->warnings.push_back("cannot read folder " + path + ": " + std::strerror(errno));
    search->pathFailed = true;
    return true;
  }
  const char* names = folder.names.data();
  std::sort(folder.entries.begin(), folder.entries.end(),
            [names](const OpenFolderEntry& a, const OpenFolderEntry& b) {
              return std::strcmp(names + FolderEntryName(a), names + FolderEntryName(b)) < 0;
            });
  search->stack.push_back(std::move(folder));
  return true;
}

/// Takes the next entry of the innermost folder, or leaves that folder when it has none left.
/// True when it hands out a drawing.
bool TakeFolderEntry(HostDrawingSearch* search, HostDrawing* drawing) {
  OpenHostFolder& folder = search->stack.back();
  if (folder.next == folder.entries.size()) {
    search->stack.pop_back();
    return false;
  }
  const OpenFolderEntry& entry = folder.entries[folder.next++];
  const std::string name = folder.names.data() + FolderEntryName(entry);
  const HostEntryType type = FolderEntryType(entry);
  if (name[0] == '.') return false;
  // An entry whose type the host could not tell (a link it cannot follow: no permission, a
  // loop) may be a drawing or a folder of drawings; a link to nothing is none.
  if (type == HostEntryType::kOther) {
    const auto error = static_cast<int>(FolderEntryDetail(entry));
    if (error != 0 && error != ENOENT) {
      CannotExamine(search, JoinHostPath(folder.path, name), error);
      return false;
    }
  }
  const bool folderEntry = type == HostEntryType::kDirectory;
  if (!folderEntry && !IsDrawingEntry(name, type, search->includeBackups)) return false;
  const uint64_t inode = type == HostEntryType::kFile ? FolderEntryDetail(entry) : 0;
  const std::string path = JoinHostPath(folder.path, name);
  HostStatus status;
  if (inode != 0 && folder.examined) {
    // The listing told the file and its number: its size is told by its reading.
    status.type = HostEntryType::kFile;
    status.device = folder.device;
    status.inode = inode;
    status.size = kListedRegularFile;
    return AddDrawing(search, path, status, drawing);
  }
  errno = 0;
  if (!CurrentHost().StatusOf(path, &status)) {
    // Gone since the listing says nothing; anything else is a drawing or a folder not searched.
    if (errno != ENOENT) CannotExamine(search, path, errno);
    return false;
  }
  folder.examined = true;
  if (folderEntry && status.type == HostEntryType::kDirectory) {
    EnterFolder(search, path, status);  // may move the stack: `folder` is not used after it
  } else if (!folderEntry && status.type == HostEntryType::kFile) {
    return AddDrawing(search, path, status, drawing);
  }
  return false;
}

/// The end of a folder PATH: one that gave nothing is reported.
void EndFolderPath(HostDrawingSearch* search) {
  if (search->found == search->foundBefore && search->pathFailed == search->failedBefore) {
    search->warnings.push_back(
        search->folderPath + (search->includeBackups ? ": no drawing (.dwg or .bak) in this folder"
                                                     : ": no drawing (.dwg) in this folder"));
    search->pathFailed = true;
  }
  search->folderPath.clear();
}

/// Starts on the next PATH: a file is handed out at once (true), a folder is put on the stack.
bool StartPath(HostDrawingSearch* search, HostDrawing* drawing) {
  const std::string path(search->paths[search->nextPath++]);
  HostStatus status;
  errno = 0;
  if (!CurrentHost().StatusOf(path, &status)) {
    search->warnings.push_back(path + ": " + std::strerror(errno ? errno : ENOENT));
    search->pathFailed = true;
    search->pathMissing = true;
    return false;
  }
  if (status.type == HostEntryType::kFile) return AddDrawing(search, path, status, drawing);
  if (status.type != HostEntryType::kDirectory) {
    search->warnings.push_back(path + ": neither a drawing file nor a folder");
    search->pathFailed = true;
    search->pathMissing = true;
    return false;
  }
  search->foundBefore = search->found;
  search->failedBefore = search->pathFailed;
  if (EnterFolder(search, path, status)) search->folderPath = path;
  return false;
}

}  // namespace

bool IsDrawingFileName(const std::string& name, bool includeBackups) {
  return name.size() > 4 && (EndsWithIgnoringCase(name, ".dwg") ||
                             (includeBackups && EndsWithIgnoringCase(name, ".bak")));
}

void BeginHostDrawingSearch(HostDrawingSearch* search, std::vector<std::string_view> paths,
                            bool includeBackups) {
  *search = HostDrawingSearch{};
  search->paths = std::move(paths);
  search->includeBackups = includeBackups;
}

SearchStep NextHostDrawing(HostDrawingSearch* search, HostDrawing* drawing, size_t entries) {
  for (size_t taken = 0; taken < entries; ++taken) {
    if (!search->stack.empty()) {
      if (TakeFolderEntry(search, drawing)) return SearchStep::kDrawing;
    } else if (!search->folderPath.empty()) {
      EndFolderPath(search);
    } else if (search->nextPath < search->paths.size()) {
      if (StartPath(search, drawing)) return SearchStep::kDrawing;
    } else {
      return SearchStep::kDone;
    }
  }
  return SearchStep::kGoingOn;
}

std::string CurrentSearchFolder(const HostDrawingSearch& search) {
  return search.stack.empty() ? std::string() : search.stack.back().path;
}

HostDrawingList FindHostDrawings(const std::vector<std::string>& paths, bool includeBackups) {
  HostDrawingSearch search;
  BeginHostDrawingSearch(&search, std::vector<std::string_view>(paths.begin(), paths.end()),
                         includeBackups);
  HostDrawingList list;
  for (HostDrawing drawing; NextHostDrawing(&search, &drawing) == SearchStep::kDrawing;) {
    list.drawings.push_back(std::move(drawing));
  }
  list.warnings = std::move(search.warnings);
  list.pathFailed = search.pathFailed;
  list.pathMissing = search.pathMissing;
  return list;
}
