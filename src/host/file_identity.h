#pragma once
// The identity of a host file: two paths that give the same identity lead to one file, however
// they are spelt (letter case, links).
#include <cstdint>
#include <string>

/// Which file a host path leads to: the volume, and the file on it.
struct HostFileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;

  bool operator==(const HostFileIdentity&) const = default;
};

/// The identity of the existing file at `hostPath`, links followed; false when it cannot be
/// reached.
bool HostFileIdentityOf(const std::string& hostPath, HostFileIdentity* identity);
