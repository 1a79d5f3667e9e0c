// Scratch directories on Windows, with the standard library's file system calls.
#include "support/scratch_dir.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory() {
  // The Windows temporary folder (TMP, TEMP): a TMPDIR, set for the tests of another host,
  // is no Windows path.
  std::error_code error;
  fs::path parent = fs::temp_directory_path(error);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = parent / ("tagsift-" + std::to_string(random() % 1000000000u));
    if (fs::create_directory(candidate, error)) {
      path = candidate.generic_string();
      return;
    }
  }
}

ScratchDirectory::~ScratchDirectory() {
  if (!path.empty()) RemoveTree(path);
}

ScratchWorkingDirectory::ScratchWorkingDirectory() {
  std::error_code error;
  previous = fs::current_path(error).generic_string();
  if (path.empty()) return;
  fs::current_path(path, error);
  if (previous.empty() || error) {
    RemoveTree(path);
    path.clear();
    previous.clear();
  }
}

ScratchWorkingDirectory::~ScratchWorkingDirectory() {
  std::error_code error;
  if (!previous.empty()) fs::current_path(previous, error);
  if (error) abort();
}

bool MakeDirectory(const std::string& path) {
  std::error_code error;
  fs::create_directory(path, error);
  return fs::is_directory(path, error);
}

bool PathExists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

void RemoveTree(const std::string& path) {
  std::error_code error;
  // A test may have made a file read-only.
  for (auto it = fs::recursive_directory_iterator(path, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, error);
  }
  fs::remove_all(path, error);
}

bool MakePosixFifo(const std::string&) { return true; }

bool MakePosixSymbolicLink(const std::string&, const std::string&) { return true; }
