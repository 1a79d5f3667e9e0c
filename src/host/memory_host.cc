/*
 * Answers a host's file and drive questions from a tree of nodes in memory. Paths are split into
 * components and walked from the root by exact, case-sensitive name. Additions and removals date
 * what they change from one shared tick counter, and the clock is read from the same counter, so a
 * later change is dated after every earlier clock reading. Drives are kept apart from the tree, as
 * path texts that are looked up only when needed.
 */
#include "host/memory_host.h"

#include <cerrno>

#include "host/drive.h"

namespace {

constexpr int64_t kSecond = 1'000'000'000;

/// The components of a host path, "." dropped and ".." taken back lexically (the tree has no
/// links).
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> components;
  std::string component;
  // Runs one step past the end so that the last component is stored by the same branch as the
  // others: "/WORK/../A.dwg" stores WORK, takes it back and leaves only A.dwg.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (component == "..") {
        // A ".." at the top has nothing to take back and stays at the root.
        if (!components.empty()) components.pop_back();
      } else if (!component.empty() && component != ".") {
        components.push_back(component);
      }
      component.clear();
    } else {
      component += path[i];
    }
  }
  return components;
}

/// One device number for each memory host, so that no two share a directory identity; memory
/// hosts are made on one thread.
uint64_t NextDevice() {
  static uint64_t next = 1;
  return next++;
}

}  // namespace

MemoryHost::MemoryHost() : device_(NextDevice()), currentDrive_(kDosHostDrive) {
  // The root takes inode 1, and its first Touch moves the tick from 1 to 2, dating it at two
  // seconds.
  root_.inode = nextInode_++;
  Touch(&root_);
  drives_[kDosHostDrive] = {"/", "/"};
}

MemoryHost::~MemoryHost() = default;

// Returns null when a component is missing, and the root for "/" or an empty path. The pointer
// survives later additions, since each child is allocated on its own, but not the removal of its
// entry.
MemoryHost::Node* MemoryHost::Find(const std::string& hostPath) {
  Node* node = &root_;
  for (const std::string& component : Components(hostPath)) {
    Node* child = nullptr;
    for (auto& [name, entry] : node->children) {
      if (name == component) child = entry.get();
    }
    if (child == nullptr) return nullptr;
    node = child;
  }
  return node;
}

void MemoryHost::Touch(Node* folder) { folder->modified = ++tick_ * kSecond; }

void MemoryHost::Add(const std::string& path, HostEntryType type) {
  Node* node = &root_;
  std::vector<std::string> components = Components(path);
  for (size_t i = 0; i < components.size(); ++i) {
    Node* child = nullptr;
    for (auto& [name, entry] : node->children) {
      if (name == components[i]) child = entry.get();
    }
    if (child == nullptr) {
      auto made = std::make_unique<Node>();
      // Only the last component gets the requested type. On a new tree, adding the file
      // "/WORK/Plan.dwg" makes WORK a folder with inode 2 and Plan.dwg a file with inode 3. An
      // entry that exists already keeps its type, inode and date.
      made->type = i + 1 == components.size() ? type : HostEntryType::kDirectory;
      made->inode = nextInode_++;
      // Taken before the move below empties the owning pointer; the node itself stays where it is.
      child = made.get();
      node->children.emplace_back(components[i], std::move(made));
      Touch(node);
      Touch(child);
    }
    node = child;
  }
}

void MemoryHost::AddFolder(const std::string& path) { Add(path, HostEntryType::kDirectory); }
void MemoryHost::AddFile(const std::string& path) { Add(path, HostEntryType::kFile); }
void MemoryHost::AddOther(const std::string& path) { Add(path, HostEntryType::kOther); }

void MemoryHost::Remove(const std::string& path) {
  std::vector<std::string> components = Components(path);
  if (components.empty()) return;
  std::string last = components.back();
  components.pop_back();
  std::string parentPath;
  for (const std::string& component : components) parentPath += "/" + component;
  Node* parent = Find(parentPath.empty() ? "/" : parentPath);
  if (parent == nullptr) return;
  // Erasing the owning pointer frees the whole subtree. The parent is dated even when no child had
  // that name.
  std::erase_if(parent->children, [&](const auto& child) { return child.first == last; });
  Touch(parent);
}

void MemoryHost::SetDrive(int drive, const std::string& root, const std::string& current) {
  // Neither path is checked against the tree here.
  drives_[drive] = {root, current};
}

void MemoryHost::RemoveDrive(int drive) { drives_.erase(drive); }

void MemoryHost::SetCurrentDrive(int drive) { currentDrive_ = drive; }

bool MemoryHost::StatusOf(const std::string& hostPath, HostStatus* status) {
  Node* node = Find(hostPath);
  if (node == nullptr) {
    errno = ENOENT;
    return false;
  }
  status->type = node->type;
  status->device = device_;
  status->inode = node->inode;
  status->modifiedNanoseconds = node->modified;
  return true;
}

bool MemoryHost::ListDirectory(const std::string& hostPath, std::vector<HostDirectoryName>* names) {
  Node* node = Find(hostPath);
  if (node == nullptr || node->type != HostEntryType::kDirectory) {
    errno = node == nullptr ? ENOENT : ENOTDIR;
    return false;
  }
  // Entries are appended, so names already in the vector stay.
  for (const auto& [name, entry] : node->children) names->push_back({name, entry->type, 0});
  return true;
}

bool MemoryHost::IsRoot(const std::string& hostPath) {
  // Besides the top of the tree, the folder where the kDosHostDrive drive starts counts as a root.
  // Nodes are compared rather than texts, so different spellings of one folder agree.
  auto drive = drives_.find(kDosHostDrive);
  Node* node = Find(hostPath);
  return node != nullptr &&
         (node == &root_ || (drive != drives_.end() && node == Find(drive->second.root)));
}

// Half a second past the last change: far from every change time, so a listing read now is
// trusted until the next change.
int64_t MemoryHost::ClockNanoseconds() { return tick_ * kSecond + kSecond / 2; }

bool MemoryHost::FileIdentityOf(const std::string& hostPath, HostFileIdentity* identity) {
  Node* node = Find(hostPath);
  if (node == nullptr) return false;
  identity->volume = device_;
  identity->file = node->inode;
  return true;
}

int MemoryHost::CurrentDrive() { return currentDrive_; }

bool MemoryHost::DriveStart(int drive, bool fromRoot, std::string* hostDirectory) {
  // kDosCurrentDrive stands for whichever drive is current; if that one has been removed, the
  // lookup fails with ENODEV.
  auto found = drives_.find(drive == kDosCurrentDrive ? currentDrive_ : drive);
  if (found == drives_.end()) {
    errno = ENODEV;
    return false;
  }
  *hostDirectory = fromRoot ? found->second.root : found->second.current;
  return true;
}
