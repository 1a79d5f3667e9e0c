/*
 * Reports the host drive, C:, as the current one.
 */
#include "dos/drive.h"

int DosCurrentDrive() { return kDosHostDrive; }
