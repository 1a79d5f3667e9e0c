#pragma once
// A scratch directory tree under a fresh mkdtemp path, removed again at the end of the test.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

struct ScratchTree {
  std::string root;  // host path of the tree, e.g. /tmp/dos_test.Ab12Cd

  ScratchTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dos_test.XXXXXX").string();
    root = mkdtemp(pattern.data());
  }
  ~ScratchTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  /// The host path of `relative` inside the tree.
  std::string Host(const std::string& relative) const { return root + "/" + relative; }

  /// The DOS path of `relative` inside the tree: from the root, with backslashes.
  std::string Dos(const std::string& relative) const {
    std::string path = "C:" + root + "\\" + relative;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  }

  void File(const std::string& relative, const std::string& content = "") const {
    std::ofstream(Host(relative), std::ios::binary) << content;
  }
  void Directory(const std::string& relative) const { mkdir(Host(relative).c_str(), 0755); }
  void Link(const std::string& target, const std::string& relative) const {
    if (symlink(target.c_str(), Host(relative).c_str()) != 0) abort();
  }
  void Fifo(const std::string& relative) const { mkfifo(Host(relative).c_str(), 0644); }

  std::string Read(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

/// Runs `body` in a forked child and returns its exit status (-1 when it did not exit).
template <typename Body>
int RunInChild(Body body) {
  pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
