/*
 * Checks names against the DOS 8.3 form and cuts names down to it. Checking looks each byte up in
 * a constant table and accepts both cases. Normalizing only shortens and upper-cases, so its
 * result can still hold bytes that the check refuses.
 */
#include "dos/short_name.h"

#include <algorithm>
#include <cstring>

namespace {

/// Which bytes a DOS file name may hold, by byte.
struct ShortNameCharacters {
  bool valid[256] = {};
  constexpr ShortNameCharacters() {
    for (int c = 0; c < 256; ++c) {
      valid[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }
    for (const char* c = "!#$%&'()-@^_`{}~"; *c != '\0'; ++c) {
      valid[static_cast<unsigned char>(*c)] = true;
    }
  }
};

constexpr ShortNameCharacters kShortNameCharacters;

}  // namespace

// The unsigned parameter keeps bytes from 0x80 up inside the table, where they are false.
bool IsShortNameCharacter(unsigned char c) { return kShortNameCharacters.valid[c]; }

bool IsValidShortName(const std::string& name) {
  size_t dot = name.find('.');
  size_t nameLength = dot == std::string::npos ? name.size() : dot;
  if (nameLength < 1 || nameLength > 8) return false;
  if (dot != std::string::npos) {
    size_t extLength = name.size() - dot - 1;
    if (extLength < 1 || extLength > 3) return false;
  }
  for (size_t i = 0; i < name.size(); ++i) {
    // Only the first dot is exempt: "A.B.C" passes the length tests but fails here at its second
    // dot.
    if (i != dot && !IsShortNameCharacter(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

std::string NormalizeShortName(const std::string& name) {
  if (name == "." || name == "..") return name;
  size_t dot = name.find('.');
  // With no dot, npos exceeds 8 and the name is cut at 8. "LongFileName.text.bak" becomes
  // "LONGFILE.TEX", and "README." loses its dot.
  std::string result = name.substr(0, dot < 8 ? dot : 8);
  if (dot != std::string::npos) {
    std::string extension = name.substr(dot + 1);
    extension = extension.substr(0, std::min(extension.find('.'), size_t{3}));
    if (!extension.empty()) result += '.' + extension;
  }
  return UpperCaseCopy(result);
}

std::string UpperCaseCopy(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}
