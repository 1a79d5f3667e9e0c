// The scratch-file helpers that need no host call: the same on every host.
#include <fstream>
#include <iterator>

#include "support/scratch_dir.h"

std::string JoinPath(const std::string& dir, const std::string& name) { return dir + "/" + name; }

bool WriteFileContent(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out.flush());
}

std::string ReadFileContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
