// The host file system on Windows: status from the file's own handle (volume serial number and
// file index stand for device and inode), listings through FindFirstFileExW, UTF-8 names inside.
#include "host/host_file_system.h"

#include <windows.h>

#include "host/wide_text_windows.h"

namespace {

// Either attribute alone is enough to leave an entry's type untold.
constexpr DWORD kNeverDelivered = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

int64_t Nanoseconds(const FILETIME& time) {
  ULARGE_INTEGER ticks;  // 100-nanosecond ticks since 1601
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  return static_cast<int64_t>(ticks.QuadPart) * 100;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// Backup semantics let CreateFileW open a directory as well as a file, and as the reparse point
// itself is not asked for, a link is followed to its target. The size is not filled in: it stays
// as the caller had it, -1 in a fresh HostStatus.
bool HostStatusOf(const std::string& hostPath, HostStatus* status) {
  // No access asked for: the status of a file that another handle holds locked can still be read.
  HANDLE handle = CreateFileW(WideHostPath(hostPath).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information;
  bool known = GetFileInformationByHandle(handle, &information) != 0;
  DWORD fileType = GetFileType(handle);
  if (!known) SetErrnoFromLastError();
  CloseHandle(handle);
  if (!known) return false;
  if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    status->type = HostEntryType::kDirectory;
  } else {
    status->type = fileType == FILE_TYPE_DISK ? HostEntryType::kFile : HostEntryType::kOther;
  }
  status->device = information.dwVolumeSerialNumber;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined:
  // high 1 and low 2 give 0x100000002.
  status->inode =
      (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  status->modifiedNanoseconds = Nanoseconds(information.ftLastWriteTime);
  return true;
}

bool VisitHostDirectory(const std::string& hostPath,
                        const std::function<void(HostDirectoryName&&)>& take) {
  std::string pattern = hostPath;
  if (pattern.empty() || !IsSeparator(pattern.back())) pattern += '/';
  pattern += '*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(WideHostPath(pattern).c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return true;  // an empty root
    errno = ErrnoFromWindowsError(error);
    return false;
  }
  try {
    // The search has already filled in the first entry, so the body runs before FindNextFileW is
    // asked for another.
    do {
      std::string name = Utf8FromWide(found.cFileName, wcslen(found.cFileName));
      if (name == "." || name == "..") continue;
      HostEntryType type = HostEntryType::kOther;
      int error = 0;
      DWORD attributes = found.dwFileAttributes;
      if (name[0] == '.' || (attributes & kNeverDelivered) != 0) {
        // Hidden: never delivered, so its type is not asked for.
      } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // The listed attributes describe the link itself, so the target's type comes from
        // HostStatusOf; a dangling link stays kOther with the reason in its error.
        HostStatus status;
        if (HostStatusOf(JoinHostPath(hostPath, name), &status)) {
          type = status.type;
        } else {
          error = errno;
        }
      } else {
        type = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? HostEntryType::kDirectory
                                                       : HostEntryType::kFile;
      }
      // The inode is left at its default 0, as the find data carries no file index.
      take({std::move(name), type, error});
    } while (FindNextFileW(search, &found));
  } catch (...) {
    // An exception from `take` or from building a name must not leave the search handle open.
    FindClose(search);
    throw;
  }
  FindClose(search);
  return true;
}

bool IsHostRoot(const std::string& hostPath) {
  std::wstring path = WideHostPath(hostPath);
  wchar_t root[MAX_PATH + 1];
  wchar_t full[MAX_PATH + 1];
  DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH + 1, full, nullptr);
  // When the buffer is too small, GetFullPathNameW returns the length it needs, so a length above
  // MAX_PATH means `full` was not filled.
  if (length == 0 || length > MAX_PATH || !GetVolumePathNameW(full, root, MAX_PATH + 1)) {
    return false;
  }
  // Trailing backslashes are dropped from both sides and case is ignored: "c:\" and "C:\" compare
  // as "c:" and "C:" and match, while "C:\games" differs from its volume root "C:".
  std::wstring a = full, b = root;
  while (!a.empty() && a.back() == L'\\') a.pop_back();
  while (!b.empty() && b.back() == L'\\') b.pop_back();
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

int64_t HostClockNanoseconds() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  return Nanoseconds(now);
}
