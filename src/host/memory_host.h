#pragma once
// A host held in memory: a tree of folders, files and other entries (devices, FIFOs) under "/",
// with drives that start at folders of it. The DOS rules run on it as on the disk, so that
// names, their order, wildcards, short aliases and drives can be tried without one. Each change
// dates the folder it changes, so a listing read before it is read again.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

class MemoryHost final : public Host {
 public:
  /// An empty tree: drive C: starts at "/", its current folder "/", and is the current drive.
  MemoryHost();
  ~MemoryHost() override;

  /// Adds an entry at the host path `path` ("/WORK/Plan.dwg"), with the folders above it. A
  /// folder lists its entries in the order they were added.
  void AddFolder(const std::string& path);
  void AddFile(const std::string& path);
  void AddOther(const std::string& path);

  /// Removes the entry at `path` and everything under it.
  void Remove(const std::string& path);

  /// Drive `drive` (0 for A:) starts at the folder `root`, its current folder `current`.
  void SetDrive(int drive, const std::string& root, const std::string& current);
  void RemoveDrive(int drive);
  void SetCurrentDrive(int drive);

  bool StatusOf(const std::string& hostPath, HostStatus* status) override;
  bool ListDirectory(const std::string& hostPath, std::vector<HostDirectoryName>* names) override;
  bool IsRoot(const std::string& hostPath) override;
  int64_t ClockNanoseconds() override;
  bool FileIdentityOf(const std::string& hostPath, HostFileIdentity* identity) override;
  int CurrentDrive() override;
  bool DriveStart(int drive, bool fromRoot, std::string* hostDirectory) override;

 private:
  struct Node {
    HostEntryType type = HostEntryType::kDirectory;
    uint64_t inode = 0;
    int64_t modified = 0;
    std::vector<std::pair<std::string, std::unique_ptr<Node>>> children;  // in the order added
  };
  struct Drive {
    std::string root;
    std::string current;
  };

  Node* Find(const std::string& hostPath);
  void Add(const std::string& path, HostEntryType type);
  void Touch(Node* folder);

  uint64_t device_;
  uint64_t nextInode_ = 1;
  int64_t tick_ = 1;
  Node root_;
  std::map<int, Drive> drives_;
  int currentDrive_;
};
