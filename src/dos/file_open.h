#pragma once
// Opening host files named by DOS paths, for the file streams.
#include "host/host_file.h"

/// Opens the regular file that `dosPath` names for reading; -1 when it cannot, with the reason
/// kept for OpenErrorText. Never waits on a FIFO or device.
int OpenDosFileForReading(const char* dosPath);

/// Creates or truncates the file that `dosPath` names for writing; -1 when it cannot, with the
/// reason kept for OpenErrorText.
int CreateDosFile(const char* dosPath);

/// CreateDosFile with an existing file's cut to nothing left under way in `cut`
/// (CreateHostFileCutLater).
int CreateDosFileCutLater(const char* dosPath, HostFileCut* cut);

/// Keeps `error` (an errno value) as the reason of the last failed open.
void RememberOpenError(int error);
