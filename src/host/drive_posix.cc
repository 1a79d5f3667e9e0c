/*
 * Treats C: and the current drive alike; any other number fails with `*hostDirectory` untouched.
 */
#include "host/drive.h"

#include <cerrno>

int DosCurrentDrive() { return kDosHostDrive; }

bool DosDriveStart(int drive, bool fromRoot, std::string* hostDirectory) {
  if (drive != kDosHostDrive && drive != kDosCurrentDrive) {
    errno = ENODEV;
    return false;
  }
  *hostDirectory = fromRoot ? DriveCFolder() : ".";
  return true;
}
