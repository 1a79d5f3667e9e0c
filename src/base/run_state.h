#pragma once
// The run settings that the template reader, the drawing pass and the record writer share, and
// the extract file that the run sequence opens once for all drawings of the run.
#include <cstdint>

#include "dos/file_stream.h"
#include "dos/path.h"

inline constexpr int16_t kOutputSdf = 1;
inline constexpr int16_t kOutputCdf = 2;

struct ExtractSettings {
  char delimiter[2] = ",";  // written between CDF fields; may be made empty
  char quote[2] = "'";      // encloses CDF text fields; may be made empty
  int16_t outputFormat = kOutputSdf;
  bool walkSubdirectories = false;  // the subdirectory search is on
};

/// The process-wide run settings.
extern ExtractSettings extractSettings;

/// The extract file's text stream, created once by the run sequence, and its DOS path.
extern TextOutputStream extractFile;
extern char extractFilePath[kDosPathSize];

/// Writes "\nError writing extract file %s\n" with the extract file's path to standard output
/// and ends the run with code 12: lines that the extract file did not take are lost.
[[noreturn]] void ExtractFileWriteFailed();
