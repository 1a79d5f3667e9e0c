// The search of the modern command line's PATHs, over the host's listings of its folders.
#include "select/host_drawings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "dos/host_directory.h"
#include "dos/host_file_system.h"

namespace {

using Identity = std::pair<uint64_t, uint64_t>;

/// A folder being searched: its path, its entries in byte order, the next one to take.
struct OpenFolder {
  std::string path;
  std::vector<HostDirectoryName> entries;
  size_t next = 0;
};

struct Search {
  HostDrawingSearch* result;
  std::set<Identity> foldersSeen;
  std::vector<OpenFolder> stack;
};

bool EndsWithIgnoringCase(const std::string& text, const char* suffix) {
  const size_t length = std::strlen(suffix);
  if (text.size() < length) return false;
  for (size_t i = 0; i < length; ++i) {
    char c = text[text.size() - length + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != suffix[i]) return false;
  }
  return true;
}

void AddDrawing(Search* search, const std::string& path, const HostStatus& status) {
  search->result->drawings.push_back({path, status.device, status.inode});
}

/// Lists the folder at `path` and puts it on the stack; a folder seen before, or one that cannot
/// be read, is reported instead. False for a folder seen before.
bool EnterFolder(Search* search, const std::string& path, const HostStatus& status) {
  if (!search->foldersSeen.insert({status.device, status.inode}).second) {
    search->result->warnings.push_back(path + ": a folder searched already (a link); skipped");
    return false;
  }
  OpenFolder folder{path, {}, 0};
  errno = 0;
  if (!ListHostDirectory(path, &folder.entries)) {
    search->result->warnings.push_back("cannot read folder " + path + ": " + std::strerror(errno));
    search->result->pathFailed = true;
    return true;
  }
  std::sort(folder.entries.begin(), folder.entries.end(),
            [](const HostDirectoryName& a, const HostDirectoryName& b) { return a.name < b.name; });
  search->stack.push_back(std::move(folder));
  return true;
}

/// Takes the entries of the folders on the stack, depth first, until the stack is empty.
void WalkStack(Search* search) {
  while (!search->stack.empty()) {
    OpenFolder& folder = search->stack.back();
    if (folder.next == folder.entries.size()) {
      search->stack.pop_back();
      continue;
    }
    const HostDirectoryName& entry = folder.entries[folder.next++];
    if (entry.name[0] == '.') continue;
    const bool folderEntry = entry.type == HostEntryType::kDirectory;
    if (!folderEntry && !(entry.type == HostEntryType::kFile && IsDrawingFileName(entry.name))) {
      continue;
    }
    const std::string path = JoinHostPath(folder.path, entry.name);
    HostStatus status;
    if (!HostStatusOf(path, &status)) continue;  // gone since the listing
    if (folderEntry && status.type == HostEntryType::kDirectory) {
      EnterFolder(search, path, status);  // may move the stack: `folder` is not used after it
    } else if (!folderEntry && status.type == HostEntryType::kFile) {
      AddDrawing(search, path, status);
    }
  }
}

void SearchPath(Search* search, const std::string& path) {
  HostDrawingSearch& result = *search->result;
  HostStatus status;
  errno = 0;
  if (!HostStatusOf(path, &status)) {
    result.warnings.push_back(path + ": " + std::strerror(errno ? errno : ENOENT));
    result.pathFailed = true;
    return;
  }
  if (status.type == HostEntryType::kFile) {
    AddDrawing(search, path, status);
    return;
  }
  if (status.type != HostEntryType::kDirectory) {
    result.warnings.push_back(path + ": neither a drawing file nor a folder");
    result.pathFailed = true;
    return;
  }
  const size_t before = result.drawings.size();
  const bool failedBefore = result.pathFailed;
  if (!EnterFolder(search, path, status)) return;
  WalkStack(search);
  if (result.drawings.size() == before && result.pathFailed == failedBefore) {
    result.warnings.push_back(path + ": no drawing (.dwg or .bak) in this folder");
    result.pathFailed = true;
  }
}

}  // namespace

bool IsDrawingFileName(const std::string& name) {
  return name.size() > 4 &&
         (EndsWithIgnoringCase(name, ".dwg") || EndsWithIgnoringCase(name, ".bak"));
}

HostDrawingSearch FindHostDrawings(const std::vector<std::string>& paths) {
  HostDrawingSearch result;
  Search search{&result, {}, {}};
  for (const std::string& path : paths) SearchPath(&search, path);
  return result;
}
