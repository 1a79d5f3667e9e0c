// Host file identity on Windows: the volume serial number and the file index.
#include "dos/file_identity.h"

#include <windows.h>

#include <string>

#include "dos/host_path.h"
#include "dos/wide_text_windows.h"

namespace {

/// The volume and file index of the file at `hostPath`; false when it cannot be opened.
bool IdentityOf(const std::string& hostPath, BY_HANDLE_FILE_INFORMATION* information) {
  // The wide call: the ANSI one would lose names outside the code page.
  HANDLE file = CreateFileW(WideHostPath(hostPath).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileInformationByHandle(file, information) != 0;
  CloseHandle(file);
  return known;
}

}  // namespace

bool DosPathsNameOneFile(const char* existingPath, const char* newPath) {
  std::string existingHost, newHost;
  BY_HANDLE_FILE_INFORMATION existing, created;
  if (!ResolveDosPath(existingPath, &existingHost) || !IdentityOf(existingHost, &existing) ||
      !ResolveNewDosPath(newPath, &newHost) || !IdentityOf(newHost, &created)) {
    return false;
  }
  return existing.dwVolumeSerialNumber == created.dwVolumeSerialNumber &&
         existing.nFileIndexHigh == created.nFileIndexHigh &&
         existing.nFileIndexLow == created.nFileIndexLow;
}
