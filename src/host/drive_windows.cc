// Drives on Windows are the host's own: the current drive is the current directory's, and a
// drive-relative path begins in the current directory the host keeps for that drive. A folder set
// to stand for C:\ makes C: that folder, and the current drive, as on other hosts.
#include "host/drive.h"

#include <windows.h>

#include <cerrno>

#include "host/wide_text_windows.h"

namespace {

/// The current directory in UTF-8 with "/" between components.
std::string CurrentDirectory() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring wide(size, L'\0');
  DWORD length = GetCurrentDirectoryW(size, wide.data());
  if (length == 0 || length >= size) return std::string();
  std::string path = Utf8FromWide(wide.data(), length);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

/// The drive letter's number when `path` begins with one, else -1 (a UNC path).
int DriveOf(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return -1;
  unsigned char letter = static_cast<unsigned char>(path[0]);
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

/// True when a folder has been set to stand for C:\.
bool DriveCIsAFolder() { return DriveCFolder() != "/"; }

}  // namespace

int DosCurrentDrive() {
  if (DriveCIsAFolder()) return kDosHostDrive;
  int drive = DriveOf(CurrentDirectory());
  // A current directory on a network share has no drive letter; its paths still name no drive.
  return drive >= 0 ? drive : kDosHostDrive;
}

bool DosDriveStart(int drive, bool fromRoot, std::string* hostDirectory) {
  if (DriveCIsAFolder() && (drive == kDosCurrentDrive || drive == kDosHostDrive)) {
    *hostDirectory = fromRoot ? DriveCFolder() : ".";
    return true;
  }
  if (drive == kDosCurrentDrive) {
    *hostDirectory = fromRoot ? "/" : ".";
    return true;
  }
  if (drive < 0 || drive >= 26 || (GetLogicalDrives() & (DWORD{1} << drive)) == 0) {
    errno = ENODEV;
    return false;
  }
  std::string letter(1, static_cast<char>('A' + drive));
  if (fromRoot) {
    *hostDirectory = letter + ":/";
    return true;
  }
  if (DriveOf(CurrentDirectory()) == drive) {
    *hostDirectory = ".";
    return true;
  }
  // The host keeps a current directory for each drive; "D:" alone names it.
  std::wstring relative = WideFromUtf8(letter + ":");
  wchar_t full[MAX_PATH + 1];
  DWORD length = GetFullPathNameW(relative.c_str(), MAX_PATH + 1, full, nullptr);
  if (length == 0 || length > MAX_PATH) {
    *hostDirectory = letter + ":/";
    return true;
  }
  std::string path = Utf8FromWide(full, length);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  *hostDirectory = path;
  return true;
}
