// Replacing host files on Windows: the new file beside the old one is made with CreateFileW
// (CREATE_NEW, hidden), written to disk with FlushFileBuffers and moved over the old one with
// MoveFileExW.
#include "dos/host_replace.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "dos/wide_text_windows.h"

std::string HostReplacementTarget(const std::string& hostPath) { return hostPath; }

int CreateHostFileBeside(const std::string& hostPath, std::string* temporaryPath) {
  const size_t slash = hostPath.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "" : hostPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tagsift-%08lx%02u", GetTickCount(), attempt);
    const std::string candidate = folder + "." + name + suffix;
    HANDLE handle = CreateFileW(WideHostPath(candidate).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      SetErrnoFromLastError();
      return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      CloseHandle(handle);
      DeleteFileW(WideHostPath(candidate).c_str());
      errno = EMFILE;
      return -1;
    }
    *temporaryPath = candidate;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

bool SyncHostFile(int handle) {
  return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(handle))) != 0;
}

bool ReplaceHostFile(const std::string& fromPath, const std::string& toPath) {
  const std::wstring to = WideHostPath(toPath);
  if (!MoveFileExW(WideHostPath(fromPath).c_str(), to.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    SetErrnoFromLastError();
    return false;
  }
  // The new file was made hidden so that a search never meets it half written; the finished
  // file is an ordinary one.
  SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
  return true;
}

bool PlaceNewHostFile(const std::string& fromPath, const std::string& toPath) {
  const std::wstring to = WideHostPath(toPath);
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
  if (!MoveFileExW(WideHostPath(fromPath).c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    SetErrnoFromLastError();
    return false;
  }
  SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
  return true;
}

bool RemoveHostFile(const std::string& hostPath) {
  if (DeleteFileW(WideHostPath(hostPath).c_str())) return true;
  SetErrnoFromLastError();
  return false;
}

int StandardOutputHandle() { return _fileno(stdout); }
