// Host file identity on Windows: the volume serial number and the file index.
#include "host/file_identity.h"

#include <windows.h>

#include "host/wide_text_windows.h"

bool HostFileIdentityOf(const std::string& hostPath, HostFileIdentity* identity) {
  // The wide call: the ANSI one would lose names outside the code page.
  HANDLE file = CreateFileW(WideHostPath(hostPath).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  bool known = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  if (!known) return false;
  identity->volume = information.dwVolumeSerialNumber;
  identity->file = (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  return true;
}
