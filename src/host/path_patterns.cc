// Expanding the wildcards of host paths, component by component.
#include "host/path_patterns.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "host/host_file_system.h"

namespace {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

/// The length of the UTF-8 character that begins at `text[at]` (1 for a byte that begins none).
size_t CharacterLength(std::string_view text, size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  length = std::min(length, text.size() - at);
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

bool Match(std::string_view pattern, std::string_view name) {
  // The last * seen and where in the name it has matched up to: on a mismatch it takes one
  // character more.
  size_t p = 0, n = 0, star = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      starName = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += CharacterLength(name, n);
    } else if (p < pattern.size() && AsciiUpper(pattern[p]) == AsciiUpper(name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      starName += CharacterLength(name, starName);
      n = starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != text.npos; }

/// One component of a pattern and the separators written before it.
struct Component {
  std::string separator;
  std::string name;
};

}  // namespace

bool PathPatternMatch(const std::string& pattern, const std::string& name) {
  if (!name.empty() && name[0] == '.' && (pattern.empty() || pattern[0] != '.')) return false;
  return Match(pattern, name);
}

std::vector<std::string> ExpandPathPattern(const std::string& pattern) {
  if (!HasWildcard(pattern)) return {pattern};
  // The components; the part before the first that holds a wildcard is taken as it is (a drive,
  // a root, folders).
  // The "\\?\" and "\\.\" forms of Windows paths begin with no wildcard.
  const bool devicePrefix = pattern.size() >= 4 && IsSeparator(pattern[0]) &&
                            IsSeparator(pattern[1]) && (pattern[2] == '?' || pattern[2] == '.') &&
                            IsSeparator(pattern[3]);
  if (devicePrefix && !HasWildcard(std::string_view(pattern).substr(4))) return {pattern};
  std::vector<Component> components;
  size_t at = 0;
  if (devicePrefix) {
    components.push_back({"", pattern.substr(0, 4)});
    at = 4;
  }
  for (; at < pattern.size();) {
    Component component;
    while (at < pattern.size() && IsSeparator(pattern[at])) component.separator += pattern[at++];
    while (at < pattern.size() && !IsSeparator(pattern[at])) component.name += pattern[at++];
    components.push_back(std::move(component));
  }
  size_t first = devicePrefix ? 1 : 0;
  while (!HasWildcard(components[first].name)) ++first;
  std::string start;
  for (size_t i = 0; i < first; ++i) start += components[i].separator + components[i].name;
  std::vector<std::string> paths = {start};
  for (size_t i = first; i < components.size() && !paths.empty(); ++i) {
    const Component& component = components[i];
    const bool last = i + 1 == components.size();
    std::vector<std::string> next;
    for (const std::string& base : paths) {
      const std::string prefix = base + component.separator;
      if (!HasWildcard(component.name)) {
        HostStatus status;
        const std::string path = prefix + component.name;
        if (HostStatusOf(path, &status) && (last || status.type == HostEntryType::kDirectory)) {
          next.push_back(path);
        }
        continue;
      }
      std::vector<HostDirectoryName> entries;
      if (!ListHostDirectory(prefix.empty() ? "." : prefix, &entries)) continue;
      std::vector<std::string> matched;
      for (const HostDirectoryName& entry : entries) {
        if (!last && entry.type != HostEntryType::kDirectory) continue;
        if (PathPatternMatch(component.name, entry.name)) matched.push_back(entry.name);
      }
      std::sort(matched.begin(), matched.end());
      for (const std::string& name : matched) next.push_back(prefix + name);
    }
    paths = std::move(next);
  }
  if (paths.empty()) return {pattern};
  return paths;
}
