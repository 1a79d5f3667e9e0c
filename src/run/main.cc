#include <cstdlib>

#include "host/arguments.h"
#include "host/drive.h"
#include "host/signals.h"
#include "host/standard_descriptors.h"
#include "host/terminal.h"
#include "run/modern_options.h"
#include "run/modern_run.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  TakeProgramArguments(&argc, &argv);
  // Before anything is opened: no file may take the number of a closed standard stream.
  OpenClosedStandardDescriptors();
  SetUpStandardStreams();
  SetUpSignals();
  // The folder that stands for C:\ (an archive presented as the drive); the host root if unset.
  if (const char* folder = std::getenv("TAGSIFT_DRIVE_C")) SetDriveCFolder(folder);
  if (IsModernCommandLine(argc, argv)) return RunModernCommandLine(argc, argv);
  return RunTagsift(argc, argv);
}
