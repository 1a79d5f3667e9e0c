#include "dos/host_path.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "dos/host_directory.h"
#include "dos/host_path_internal.h"
#include "dos/short_name.h"
#include "host/drive.h"
#include "host/host.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

/// A DOS path taken apart: where it starts and its components.
struct DosPathWalk {
  std::string start;  // the host directory the path begins in
  bool fromRoot = false;
  std::vector<std::string> components;  // empty components (doubled separators) dropped
  bool endsInSeparator = false;
};

/// Takes the drive off `dosPath` and cuts the rest into components. False (errno ENODEV) when the
/// drive holds nothing.
bool TakeApart(const char* dosPath, DosPathWalk* walk) {
  const char* rest = dosPath;
  int drive = kDosCurrentDrive;
  if (dosPath[0] != '\0' && dosPath[1] == ':') {
    unsigned char letter = static_cast<unsigned char>(dosPath[0]);
    drive = letter >= 'a' && letter <= 'z' ? letter - 'a' : letter - 'A';
    rest = dosPath + 2;
  }
  walk->fromRoot = IsSeparator(rest[0]);
  if (drive < kDosCurrentDrive || drive >= 26 ||
      !CurrentHost().DriveStart(drive, walk->fromRoot, &walk->start)) {
    errno = ENODEV;
    return false;
  }
  size_t length = strlen(rest);
  walk->endsInSeparator = length > 0 && IsSeparator(rest[length - 1]);
  std::string component;
  size_t depth = 0;  // components below the root, for a path from the root
  for (const char* p = rest;; ++p) {
    if (*p == '\0' || IsSeparator(*p)) {
      // ".." at the root stays there, as at the host root: a path from the root never leaves
      // the folder that stands for it.
      if (walk->fromRoot && component == ".." && depth == 0) component.clear();
      if (component == "..") depth = depth > 0 ? depth - 1 : 0;
      if (!component.empty() && component != ".." && component != ".") ++depth;
      if (!component.empty()) walk->components.push_back(component);
      component.clear();
      if (*p == '\0') break;
    } else {
      component += *p;
    }
  }
  return true;
}

/// The host name of the entry of `dir` that `component` names: the exact name when it exists,
/// else a host name equal to it without regard to case, else the entry delivered under that 8.3
/// name. False (errno ENOENT) when there is none.
bool FindComponent(const std::string& dir, const std::string& component, std::string* hostName) {
  // A directory listed before is looked up in its listing, which one status call keeps
  // current; any other is first asked for the exact name, and listed only when that fails.
  HostStatus status;
  bool listed = HasCachedHostDirectory(dir);
  if (component == "." || component == ".." ||
      (!listed && CurrentHost().StatusOf(JoinHostPath(dir, component), &status))) {
    *hostName = component;
    return true;
  }
  const std::shared_ptr<const HostDirectoryListing> listing = ReadHostDirectory(dir);
  ListedEntry entry;
  if (listing == nullptr || !(FindByHostName(*listing, component, &entry) ||
                              FindByFoldedName(*listing, component, &entry) ||
                              FindByDosName(*listing, UpperCaseCopy(component), &entry))) {
    errno = ENOENT;
    return false;
  }
  *hostName = entry.hostName;
  return true;
}

/// Follows `count` components of `walk` from its start; false when one cannot be found.
bool WalkComponents(const DosPathWalk& walk, size_t count, std::string* hostPath) {
  std::string path = walk.start;
  for (size_t i = 0; i < count; ++i) {
    std::string hostName;
    if (!FindComponent(path, walk.components[i], &hostName)) return false;
    path = JoinHostPath(path, hostName);
  }
  *hostPath = path;
  return true;
}

}  // namespace

bool DosPathToHostPath(const char* dosPath, std::string* hostPath) {
  DosPathWalk walk;
  if (!TakeApart(dosPath, &walk)) return false;
  std::string path = walk.start;
  for (const std::string& component : walk.components) path = JoinHostPath(path, component);
  if (walk.endsInSeparator && !walk.components.empty()) path += '/';
  *hostPath = path;
  return true;
}

bool ResolveDosPath(const char* dosPath, std::string* hostPath) {
  std::string exact;
  if (!DosPathToHostPath(dosPath, &exact)) return false;
  HostStatus status;
  if (CurrentHost().StatusOf(exact, &status)) {
    *hostPath = exact;
    return true;
  }
  return ResolveDosPathByLookup(dosPath, hostPath);
}

bool ResolveDosPathByLookup(const char* dosPath, std::string* hostPath) {
  DosPathWalk walk;
  if (!TakeApart(dosPath, &walk)) return false;
  HostStatus status;
  std::string path;
  if (!WalkComponents(walk, walk.components.size(), &path)) return false;
  if (walk.endsInSeparator &&
      (!CurrentHost().StatusOf(path, &status) || status.type != HostEntryType::kDirectory)) {
    errno = ENOTDIR;
    return false;
  }
  *hostPath = path;
  return true;
}

bool ResolveNewDosPath(const char* dosPath, std::string* hostPath) {
  DosPathWalk walk;
  if (!TakeApart(dosPath, &walk)) return false;
  if (walk.components.empty() || walk.endsInSeparator) {
    errno = ENOENT;
    return false;
  }
  std::string dir;
  if (!WalkComponents(walk, walk.components.size() - 1, &dir)) return false;
  const std::string& last = walk.components.back();
  std::string hostName;
  if (!FindComponent(dir, last, &hostName)) {
    HostStatus status;
    if (!CurrentHost().StatusOf(dir, &status) || status.type != HostEntryType::kDirectory) {
      errno = ENOENT;
      return false;
    }
    hostName = last;
  }
  *hostPath = JoinHostPath(dir, hostName);
  return true;
}
