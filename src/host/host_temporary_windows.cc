// The run's temporary folder on Windows: a new folder in GetTempPathW's, named by its short
// (8.3) form when its long one has a character that the ANSI code page lacks.
#include "host/host_temporary.h"

#include <windows.h>

#include <cerrno>
#include <string>

#include "host/wide_text_windows.h"

namespace {

/// Whether the C library's ANSI file names carry `path` unchanged: plain ASCII.
bool PlainName(const std::wstring& path) {
  for (wchar_t c : path) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace

bool MakeHostTemporaryFolder(std::string* path) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) {
    errno = ENOENT;
    return false;
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring name = std::wstring(folder) + L"tagsift-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount() + attempt);
    if (!CreateDirectoryW(name.c_str(), nullptr)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
      SetErrnoFromLastError();
      return false;
    }
    std::wstring usable = name;
    if (!PlainName(usable)) {
      wchar_t shortName[MAX_PATH + 1];
      const DWORD shortLength = GetShortPathNameW(name.c_str(), shortName, MAX_PATH + 1);
      if (shortLength > 0 && shortLength <= MAX_PATH) usable = shortName;
    }
    if (!PlainName(usable)) {
      RemoveDirectoryW(name.c_str());
      errno = EILSEQ;
      return false;
    }
    *path = Utf8FromWide(usable.c_str(), usable.size());
    return true;
  }
  errno = EEXIST;
  return false;
}

void RemoveHostTemporaryFolder(const std::string& path) {
  const std::wstring folder = WideFromUtf8(path);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") DeleteFileW((folder + L"\\" + name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}
