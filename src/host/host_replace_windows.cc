// The output file on Windows. It is opened with CreateFileW, which follows links as Windows
// allows; the file it reached (GetFinalPathNameByHandleW) is the one replaced, so a link stays a
// link. The new file beside it has a short fixed-length name and is marked for deletion at once
// (FileDispositionInfo), so that no end of the process leaves it behind; the mark is taken off
// only at the end, and ReplaceFileW puts it in the old file's place keeping the old file's
// attributes, security descriptor and creation time.
#include "host/host_replace.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>

#include "host/signals.h"
#include "host/wide_text_windows.h"

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) {
    folder->clear();
    *name = path;
  } else {
    *folder = path.substr(0, slash + 1);
    *name = path.substr(slash + 1);
  }
}

/// Marks the open file `handle` for deletion when its last handle closes, or takes the mark off.
bool MarkForDeletion(HANDLE handle, bool deleted) {
  FILE_DISPOSITION_INFO disposition;
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

/// A new file of a short hidden name in `folderPath`, marked for deletion (or, where the mark
/// cannot be set, guarded under its name in `namedPath`). The descriptor, or -1.
int CreateTemporary(const std::string& folderPath, std::string* temporaryPath, bool* marked) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, ".tagsift-%06lx",
                  static_cast<unsigned long>((GetTickCount() * 2654435761u + attempt) & 0xFFFFFF));
    const std::string candidate = folderPath + name;
    HoldInterrupts();
    HANDLE handle = CreateFileW(
        WideHostPath(candidate).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      ReleaseInterrupts();
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      SetErrnoFromLastError();
      return -1;
    }
    *marked = MarkForDeletion(handle, true);
    *temporaryPath = candidate;
    if (!*marked) GuardTemporaryFile(temporaryPath->c_str());
    ReleaseInterrupts();
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (fd < 0) {
      if (!*marked) UnguardTemporaryFile(temporaryPath->c_str());
      if (!*marked) DeleteFileW(WideHostPath(candidate).c_str());
      CloseHandle(handle);
      temporaryPath->clear();
      errno = EMFILE;
      return -1;
    }
    return fd;
  }
  errno = EEXIST;
  return -1;
}

/// The path of the file that `fd` has open, links followed, as UTF-8.
bool FinalPath(int fd, std::string* path) {
  wchar_t buffer[32768];
  const DWORD length = GetFinalPathNameByHandleW(HandleOf(fd), buffer, 32768,
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= 32768) return false;
  *path = Utf8FromWide(buffer, length);
  return true;
}

void CloseIfOpen(int* fd) {
  if (*fd >= 0) _close(*fd);
  *fd = -1;
}

/// Closes the new file: one marked for deletion goes with it, a guarded one is removed.
void DropTemporary(HostOutput* output) {
  if (output->way != HostOutputWay::kStraight) CloseIfOpen(&output->handle);
  if (output->temporaryPath.empty()) return;
  HoldInterrupts();
  if (!output->deletedOnClose) {
    DeleteFileW(WideHostPath(output->temporaryPath).c_str());
    UnguardTemporaryFile(output->temporaryPath.c_str());
  }
  output->temporaryPath.clear();
  ReleaseInterrupts();
}

/// Copies the finished new file into the output, with the room for it taken first.
bool CopyInPlace(HostOutput* output) {
  HANDLE from = HandleOf(output->handle);
  HANDLE to = HandleOf(output->target);
  LARGE_INTEGER size, start;
  if (!GetFileSizeEx(from, &size)) return false;
  start.QuadPart = 0;
  LARGE_INTEGER end = size;
  if (!SetFilePointerEx(to, end, nullptr, FILE_BEGIN) || !SetEndOfFile(to) ||
      !SetFilePointerEx(from, start, nullptr, FILE_BEGIN) ||
      !SetFilePointerEx(to, start, nullptr, FILE_BEGIN)) {
    SetErrnoFromLastError();
    return false;
  }
  static char buffer[1 << 16];  // the front end's thread's, which places one output at a time
  for (int64_t at = 0; at < size.QuadPart;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(from, buffer, sizeof buffer, &got, nullptr) || got == 0 ||
        !WriteFile(to, buffer, got, &put, nullptr) || put != got) {
      SetErrnoFromLastError();
      return false;
    }
    at += got;
  }
  if (!FlushFileBuffers(to)) {
    SetErrnoFromLastError();
    return false;
  }
  return true;
}

}  // namespace

bool OpenHostOutput(HostOutput* output, const std::string& hostPath, bool newOnly) {
  *output = HostOutput{};
  output->newOnly = newOnly;
  if (hostPath.empty()) {
    errno = ENOENT;
    return false;
  }
  const std::wstring wide = WideHostPath(hostPath);
  bool marked = false;
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // Opened as `>` opens it, but not cut: a device (NUL, CON) or a pipe opens as it is; a
  // dangling link gets its target made.
  HANDLE handle = newOnly ? INVALID_HANDLE_VALUE
                          : CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD error = newOnly ? ERROR_FILE_NOT_FOUND : GetLastError();
  bool made = false;
  if (handle == INVALID_HANDLE_VALUE && error == ERROR_FILE_NOT_FOUND) {
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && newOnly) {
      errno = EEXIST;
      return false;
    }
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      // Nothing there: the new file comes beside it, and takes the name at the end.
      SplitPath(hostPath, &output->folderPath, &output->name);
      output->way = HostOutputWay::kReplace;
      output->handle = CreateTemporary(output->folderPath, &output->temporaryPath, &marked);
      output->deletedOnClose = marked;
      output->ownsHandle = true;
      return output->handle >= 0;
    }
    handle = CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    error = GetLastError();
    made = handle != INVALID_HANDLE_VALUE && error != ERROR_ALREADY_EXISTS;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    errno = error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
                    (attributes & FILE_ATTRIBUTE_DIRECTORY)
                ? EISDIR
                : ErrnoFromWindowsError(error);
    return false;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
    return false;
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    output->handle = fd;  // a device (NUL, CON) or a pipe takes the bytes as they come
    output->ownsHandle = true;
    return true;
  }
  output->target = fd;
  std::string finalPath;
  BY_HANDLE_FILE_INFORMATION information;
  const bool found = FinalPath(fd, &finalPath) && GetFileInformationByHandle(handle, &information);
  if (found && (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
    // Refused as the shell's > refuses it, even where the open passed (a run as administrator).
    _close(fd);
    output->target = -1;
    errno = EACCES;
    return false;
  }
  if (found) SplitPath(finalPath, &output->folderPath, &output->name);
  if (made && found) {
    output->madePath = finalPath;
    GuardTemporaryFile(output->madePath.c_str());
  }
  output->ownsHandle = true;
  if (found && information.nNumberOfLinks == 1) {
    output->way = HostOutputWay::kReplace;
    output->handle = CreateTemporary(output->folderPath, &output->temporaryPath, &marked);
    output->deletedOnClose = marked;
    if (output->handle >= 0) return true;
  }
  // Hard links are kept: the file is written in place at the end.
  output->way = HostOutputWay::kInPlace;
  if (!found) SplitPath(hostPath, &output->folderPath, &output->name);
  output->handle = CreateTemporary(output->folderPath, &output->temporaryPath, &marked);
  output->deletedOnClose = marked;
  if (output->handle >= 0) return true;
  const int failure = errno;
  AbandonHostOutput(output);
  errno = failure;
  return false;
}

bool FinishHostOutput(HostOutput* output) {
  if (output->way == HostOutputWay::kStraight) {
    const bool closed = !output->ownsHandle || _close(output->handle) == 0;
    output->handle = -1;
    return closed;
  }
  HANDLE temporary = HandleOf(output->handle);
  if (!FlushFileBuffers(temporary)) {
    const int error = ErrnoFromWindowsError(GetLastError());
    AbandonHostOutput(output);
    errno = error;
    return false;
  }
  HoldInterrupts();
  bool placed;
  if (output->way == HostOutputWay::kInPlace) {
    placed = CopyInPlace(output);
  } else {
    // The mark comes off, and the new file is closed so that ReplaceFileW may move it.
    if (output->deletedOnClose && !MarkForDeletion(temporary, false)) {
      SetErrnoFromLastError();
      placed = false;
    } else {
      if (output->deletedOnClose) {
        GuardTemporaryFile(output->temporaryPath.c_str());
        output->deletedOnClose = false;
      }
      CloseIfOpen(&output->handle);
      CloseIfOpen(&output->target);
      UnguardTemporaryFile(output->madePath.c_str());
      const std::wstring to = WideHostPath(output->folderPath + output->name);
      const std::wstring from = WideHostPath(output->temporaryPath);
      if (output->newOnly || !output->madePath.empty()) {
        // A new file: the move fails when the name is taken.
        placed = MoveFileExW(from.c_str(), to.c_str(),
                             output->newOnly ? MOVEFILE_WRITE_THROUGH
                                             : MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
      } else {
        placed = ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                              nullptr, nullptr) ||
                 (GetLastError() == ERROR_FILE_NOT_FOUND &&
                  MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH));
      }
      if (!placed) SetErrnoFromLastError();
      output->madePath.clear();
      if (placed) {
        UnguardTemporaryFile(output->temporaryPath.c_str());
        output->temporaryPath.clear();
      }
    }
  }
  const int error = errno;
  ReleaseInterrupts();
  if (!placed) {
    AbandonHostOutput(output);
    errno = error;
    return false;
  }
  DropTemporary(output);
  CloseIfOpen(&output->target);
  return true;
}

void NoteHostOutputWritten(HostOutput* output, size_t count) {
  // The bytes reach the disk at the flush at the end.
  if (output->way != HostOutputWay::kStraight) output->written += static_cast<int64_t>(count);
}

void AbandonHostOutput(HostOutput* output) {
  if (output->way != HostOutputWay::kStraight) DropTemporary(output);
  if (!output->madePath.empty()) {
    HoldInterrupts();
    CloseIfOpen(&output->target);
    DeleteFileW(WideHostPath(output->madePath).c_str());
    UnguardTemporaryFile(output->madePath.c_str());
    output->madePath.clear();
    ReleaseInterrupts();
  }
  if (output->ownsHandle) CloseIfOpen(&output->handle);
  output->handle = -1;
  CloseIfOpen(&output->target);
}

int64_t HostWritePosition(int handle) {
  HANDLE file = HandleOf(handle);
  LARGE_INTEGER zero, position;
  zero.QuadPart = 0;
  if (GetFileType(file) != FILE_TYPE_DISK || !SetFilePointerEx(file, zero, &position, FILE_CURRENT))
    return -1;
  return position.QuadPart;
}

int StandardOutputHandle() { return _fileno(stdout); }
