/*
 * Holds the run's shared settings and extract file, and ends the run when writing fails.
 */
#include "base/run_state.h"

#include <cstdio>

#include "base/error_exit.h"

ExtractSettings extractSettings;
TextOutputStream extractFile;
char extractFilePath[kDosPathSize];

void ExtractFileWriteFailed() {
  printf("\nError writing extract file %s\n", extractFilePath);
  ErrorExit(12);
}
