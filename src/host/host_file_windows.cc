// Host files on Windows: opened with CreateFileW in binary, shared with other readers and
// writers, and kept as C run-time descriptors so that the streams hold one kind of handle on
// every host.
#include "host/host_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "host/console_text_windows.h"
#include "host/wide_text_windows.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr size_t kLargestTransfer = size_t{1} << 30;

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

/// A descriptor for `handle`; -1 (the handle closed) when none can be had.
int Descriptor(HANDLE handle, int flags) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

/// Sets errno for a failed open of `path`: a directory is EISDIR, as on other hosts.
void SetOpenError(const std::wstring& path) {
  DWORD error = GetLastError();
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    errno = EISDIR;
  } else {
    errno = ErrnoFromWindowsError(error);
  }
}

}  // namespace

int OpenHostFileForReading(const std::string& hostPath, int64_t /*knownSize*/) {
  std::wstring path = WideHostPath(hostPath);
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetOpenError(path);
    return -1;
  }
  // Devices (NUL, CON, COM1) and pipes are not drawing files or templates.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    errno = EACCES;
    return -1;
  }
  return Descriptor(handle, _O_RDONLY);
}

int CreateHostFile(const std::string& hostPath) {
  std::wstring path = WideHostPath(hostPath);
  // Opened, then cut: an existing file keeps its attributes, as a DOS create leaves them.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetOpenError(path);
    return -1;
  }
  if (GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle)) {
    SetErrnoFromLastError();
    CloseHandle(handle);
    return -1;
  }
  return Descriptor(handle, _O_WRONLY);
}

int CreateHostFileCutLater(const std::string& hostPath, HostFileCut* cut) {
  // Cut here, at the open.
  cut->pending = false;
  cut->failed = false;
  cut->error = 0;
  return CreateHostFile(hostPath);
}

bool FinishHostFileCut(HostFileCut* cut) {
  cut->pending = false;
  return true;
}

bool HostFileSize(int handle, int64_t* size) {
  LARGE_INTEGER bytes;
  if (!GetFileSizeEx(HandleOf(handle), &bytes)) {
    SetErrnoFromLastError();
    return false;
  }
  *size = bytes.QuadPart;
  return true;
}

bool KnownHostFileSize(int handle, int64_t* size) { return HostFileSize(handle, size); }

int64_t ReadHostFile(int handle, void* out, size_t count) {
  DWORD got = 0;
  if (!ReadFile(HandleOf(handle), out, static_cast<DWORD>(std::min(count, kLargestTransfer)), &got,
                nullptr)) {
    DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    errno = ErrnoFromWindowsError(error);
    return -1;
  }
  return got;
}

size_t ReadHostFileAt(int handle, unsigned char* out, size_t count, int64_t position) {
  HANDLE file = HandleOf(handle);
  size_t total = 0;
  while (total < count) {
    OVERLAPPED at = {};
    uint64_t offset = static_cast<uint64_t>(position) + total;
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    DWORD piece = static_cast<DWORD>(std::min(count - total, kLargestTransfer));
    if (!ReadFile(file, out + total, piece, &got, &at) || got == 0) break;
    total += got;
  }
  return total;
}

int64_t ReadHostFileOnceAt(int handle, unsigned char* out, size_t count, int64_t position) {
  return static_cast<int64_t>(ReadHostFileAt(handle, out, count, position));
}

size_t WriteHostFile(int handle, const char* data, size_t length) {
  HANDLE file = HandleOf(handle);
  size_t done = 0;
  if (WriteUtf8ToConsole(file, data, length, &done)) return done;
  while (done < length) {
    DWORD written = 0;
    DWORD piece = static_cast<DWORD>(std::min(length - done, kLargestTransfer));
    if (!WriteFile(file, data + done, piece, &written, nullptr) || written == 0) {
      SetErrnoFromLastError();
      break;
    }
    done += written;
  }
  return done;
}

bool TruncateHostFile(int handle, int64_t size) {
  HANDLE file = HandleOf(handle);
  LARGE_INTEGER end;
  end.QuadPart = size;
  return GetFileType(file) == FILE_TYPE_DISK && SetFilePointerEx(file, end, nullptr, FILE_BEGIN) &&
         SetEndOfFile(file);
}

bool CloseHostFile(int handle) { return _close(handle) == 0; }
