#pragma once
// An output file that is never left half written. A regular file is opened as the shell's `>`
// opens it, but its bytes go to a new file, which takes its place only once every byte is
// written and on the disk (host_replace.h says how); a run that fails or is cut short leaves the
// old file as it was. Standard output ("-"), a descriptor named as /dev/stdout or /dev/fd/N, a
// device and a FIFO are written straight, in whole lines: when one takes only part of a write,
// a regular file under it is cut back to its last whole line.
#include <cstddef>
#include <string>
#include <string_view>

#include "host/host_replace.h"

struct SafeOutput {
  std::string path;  // as named; "-" is standard output
  HostOutput host;
  int error = 0;                // the errno value of the first failure; 0 while none
  bool descriptor = false;      // "-" or a descriptor named as a file: the bytes go where it points
  bool standardOutput = false;  // "-", /dev/stdout or another name of descriptor 1
  std::string pending;
};

/// Opens the output named `path`. False when it cannot be written; `output->error` says why.
bool OpenSafeOutput(SafeOutput* output, const std::string& path);

/// Opens a new output file at `path`, which must not exist: EEXIST when something is there, and
/// FinishSafeOutput fails with EEXIST when something has come there meanwhile.
bool OpenNewSafeOutput(SafeOutput* output, const std::string& path);

/// Writes `bytes` (buffered). A failure is kept in `output->error`; later writes do nothing.
void WriteSafeOutput(SafeOutput* output, std::string_view bytes);

/// Writes out what is buffered, puts the file on the disk and in its place. False, with
/// `output->error` set and the old file as it was, when any of it failed.
bool FinishSafeOutput(SafeOutput* output);

/// Closes and removes the new file: the output is left as it was before the run.
void AbandonSafeOutput(SafeOutput* output);

/// True when the output is a regular file written at the end (not standard output, another
/// descriptor, a device or a FIFO).
inline bool SafeOutputIsFile(const SafeOutput& output) {
  return output.host.way != HostOutputWay::kStraight;
}

/// True when the output replaces a regular file that was there before the run.
inline bool SafeOutputReplacesAFile(const SafeOutput& output) {
  return SafeOutputIsFile(output) && output.host.target >= 0 && output.host.madePath.empty();
}

/// The system's description of `output->error`.
const char* SafeOutputErrorText(const SafeOutput& output);
