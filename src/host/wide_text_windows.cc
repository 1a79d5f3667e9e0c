/*
 * Carries UTF-8 text and paths across to the wide Windows calls and back, and maps the errors of
 * those calls to errno. WideHostPath converts through WideFromUtf8, then tidies the separators,
 * and goes on to FullPath only for a long path that has no long-path prefix yet. Each conversion
 * asks the host twice, first for the size, then for the text.
 */
#include "host/wide_text_windows.h"

#include <windows.h>

#include <cerrno>

namespace {

constexpr size_t kShortPathLimit = 240;  // below MAX_PATH, with room for a file name's growth

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

/// `path` made absolute by the host; the path itself when that fails.
std::wstring FullPath(const std::wstring& path) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  // The first call's size counts the ending null, the second's length does not. A length of `size`
  // or more means the full path outgrew the buffer between the calls, so the input is returned.
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

}  // namespace

std::wstring WideFromUtf8(const std::string& text) {
  // The host call fails on a length of 0, so empty text is answered here.
  if (text.empty()) return std::wstring();
  int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Utf8FromWide(const wchar_t* text, size_t length) {
  if (length == 0) return std::string();
  int size =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), size, nullptr,
                      nullptr);
  return utf8;
}

std::wstring WideHostPath(const std::string& hostPath) {
  std::wstring wide = WideFromUtf8(hostPath);
  std::wstring path;
  path.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    bool separator = IsSeparator(wide[i]);
    // The two separators that begin a UNC path stay; any other doubled one is one.
    if (separator && i > 1 && !path.empty() && path.back() == L'\\') continue;
    path += separator ? L'\\' : wide[i];
  }
  if (path.size() < kShortPathLimit || path.rfind(L"\\\\?\\", 0) == 0) return path;
  // The prefix turns off the host's own handling of relative parts such as "..", so the path is
  // made absolute first.
  std::wstring full = FullPath(path);
  // \\host\share\a becomes \\?\UNC\host\share\a: substr(2) drops the two leading separators.
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

int ErrnoFromWindowsError(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_NO_MORE_FILES:
      return ENOENT;
    case ERROR_NOT_READY:
      return ENODEV;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

// Call this right after the call that failed: another Windows call may replace the thread's last
// error.
void SetErrnoFromLastError() { errno = ErrnoFromWindowsError(GetLastError()); }
