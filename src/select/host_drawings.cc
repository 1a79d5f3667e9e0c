// The search of the modern command line's PATHs, over the host's listings of its folders.
#include "select/host_drawings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/ascii_case.h"
#include "dos/host_directory.h"
#include "host/host.h"

namespace {

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

/// Adds the drawing at `path`, unless its file was found before (a file whose identity the host
/// does not give, 0 and 0, always counts as new).
void AddDrawing(HostDrawingSearch* search, const std::string& path, const HostStatus& status) {
  if (status.device != 0 || status.inode != 0) {
    const auto [seen, isNew] =
        search->filesSeen.try_emplace({status.device, status.inode}, search->drawings.size());
    if (!isNew) {
      search->warnings.push_back(path + ": the same file as " +
                                 search->drawings[seen->second].path + "; read once");
      return;
    }
  }
  search->drawings.push_back({path, status.device, status.inode});
}

/// Reports an entry of a folder whose status the host does not give.
void CannotExamine(HostDrawingSearch* search, const std::string& path, int error) {
  search->warnings.push_back("cannot examine " + path + ": " + std::strerror(error ? error : EIO));
  search->pathFailed = true;
}

/// Lists the folder at `path` and puts it on the stack; a folder seen before, or one that cannot
/// be read, is reported instead. False for a folder seen before.
bool EnterFolder(HostDrawingSearch* search, const std::string& path, const HostStatus& status) {
  if (!search->foldersSeen.insert({status.device, status.inode}).second) {
    search->warnings.push_back(path + ": a folder searched already (a link); skipped");
    return false;
  }
  OpenHostFolder folder{path, {}, 0};
  errno = 0;
  if (!CurrentHost().ListDirectory(path, &folder.entries)) {
    search->warnings.push_back("cannot read folder " + path + ": " + std::strerror(errno));
    search->pathFailed = true;
    return true;
  }
  std::sort(folder.entries.begin(), folder.entries.end(),
            [](const HostDirectoryName& a, const HostDirectoryName& b) { return a.name < b.name; });
  search->stack.push_back(std::move(folder));
  return true;
}

/// Takes the next entry of the innermost folder, or leaves that folder when it has none left.
void TakeFolderEntry(HostDrawingSearch* search) {
  OpenHostFolder& folder = search->stack.back();
  if (folder.next == folder.entries.size()) {
    search->stack.pop_back();
    return;
  }
  const HostDirectoryName& entry = folder.entries[folder.next++];
  if (entry.name[0] == '.') return;
  // An entry whose type the host could not tell (a link it cannot follow: no permission, a
  // loop) may be a drawing or a folder of drawings; a link to nothing is none.
  if (entry.type == HostEntryType::kOther && entry.error != 0 && entry.error != ENOENT) {
    CannotExamine(search, JoinHostPath(folder.path, entry.name), entry.error);
    return;
  }
  const bool folderEntry = entry.type == HostEntryType::kDirectory;
  if (!folderEntry && !(entry.type == HostEntryType::kFile &&
                        IsDrawingFileName(entry.name, search->includeBackups))) {
    return;
  }
  const std::string path = JoinHostPath(folder.path, entry.name);
  HostStatus status;
  errno = 0;
  if (!CurrentHost().StatusOf(path, &status)) {
    // Gone since the listing says nothing; anything else is a drawing or a folder not searched.
    if (errno != ENOENT) CannotExamine(search, path, errno);
    return;
  }
  if (folderEntry && status.type == HostEntryType::kDirectory) {
    EnterFolder(search, path, status);  // may move the stack: `folder` is not used after it
  } else if (!folderEntry && status.type == HostEntryType::kFile) {
    AddDrawing(search, path, status);
  }
}

/// The end of a folder PATH: one that gave nothing is reported.
void EndFolderPath(HostDrawingSearch* search) {
  if (search->drawings.size() == search->drawingsBefore &&
      search->pathFailed == search->failedBefore) {
    search->warnings.push_back(
        search->folderPath + (search->includeBackups ? ": no drawing (.dwg or .bak) in this folder"
                                                     : ": no drawing (.dwg) in this folder"));
    search->pathFailed = true;
  }
  search->folderPath.clear();
}

/// Starts on the next PATH: a file is found at once, a folder is put on the stack.
void StartPath(HostDrawingSearch* search, const std::string& path) {
  HostStatus status;
  errno = 0;
  if (!CurrentHost().StatusOf(path, &status)) {
    search->warnings.push_back(path + ": " + std::strerror(errno ? errno : ENOENT));
    search->pathFailed = true;
    search->pathMissing = true;
    return;
  }
  if (status.type == HostEntryType::kFile) {
    AddDrawing(search, path, status);
    return;
  }
  if (status.type != HostEntryType::kDirectory) {
    search->warnings.push_back(path + ": neither a drawing file nor a folder");
    search->pathFailed = true;
    search->pathMissing = true;
    return;
  }
  search->drawingsBefore = search->drawings.size();
  search->failedBefore = search->pathFailed;
  if (EnterFolder(search, path, status)) search->folderPath = path;
}

}  // namespace

bool IsDrawingFileName(const std::string& name, bool includeBackups) {
  return name.size() > 4 && (EndsWithIgnoringCase(name, ".dwg") ||
                             (includeBackups && EndsWithIgnoringCase(name, ".bak")));
}

void BeginHostDrawingSearch(HostDrawingSearch* search, const std::vector<std::string>& paths,
                            bool includeBackups) {
  *search = HostDrawingSearch{};
  search->paths = paths;
  search->includeBackups = includeBackups;
}

bool ContinueHostDrawingSearch(HostDrawingSearch* search, size_t entries) {
  for (size_t taken = 0; taken < entries; ++taken) {
    if (!search->stack.empty()) {
      TakeFolderEntry(search);
    } else if (!search->folderPath.empty()) {
      EndFolderPath(search);
    } else if (search->nextPath < search->paths.size()) {
      StartPath(search, search->paths[search->nextPath++]);
    } else {
      return false;
    }
  }
  return true;
}

std::string CurrentSearchFolder(const HostDrawingSearch& search) {
  return search.stack.empty() ? std::string() : search.stack.back().path;
}

HostDrawingSearch FindHostDrawings(const std::vector<std::string>& paths, bool includeBackups) {
  HostDrawingSearch search;
  BeginHostDrawingSearch(&search, paths, includeBackups);
  while (ContinueHostDrawingSearch(&search, SIZE_MAX)) {
  }
  return search;
}
