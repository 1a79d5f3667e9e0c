#pragma once
// An output file that is never left half written: its bytes go to a new file beside it, which
// replaces it only once every byte is written and on the disk. A run that fails or is cut short
// leaves the old file as it was. Standard output ("-"), a device and a FIFO are written straight.
#include <cstddef>
#include <string>
#include <string_view>

struct SafeOutput {
  std::string path;           // as named; "-" is standard output
  std::string targetPath;     // the file replaced at the end (a link followed to its target)
  std::string temporaryPath;  // the file written; empty when written straight
  int handle = -1;
  int error = 0;              // the errno value of the first failure; 0 while none
  bool keepExisting = false;  // a file at the path is never replaced
  std::string pending;
};

/// Opens the output named `path`. False when it cannot be created; `output->error` says why.
bool OpenSafeOutput(SafeOutput* output, const std::string& path);

/// Opens a new output file at `path`, which must not exist: EEXIST when something is there, and
/// FinishSafeOutput fails with EEXIST when something has come there meanwhile.
bool OpenNewSafeOutput(SafeOutput* output, const std::string& path);

/// Writes `bytes` (buffered). A failure is kept in `output->error`; later writes do nothing.
void WriteSafeOutput(SafeOutput* output, std::string_view bytes);

/// Writes out what is buffered, puts the file on the disk and renames it into place. False, with
/// `output->error` set and the new file removed, when any of it failed.
bool FinishSafeOutput(SafeOutput* output);

/// Closes and removes the new file: the output is left as it was before the run.
void AbandonSafeOutput(SafeOutput* output);

/// The system's description of `output->error`.
const char* SafeOutputErrorText(const SafeOutput& output);
