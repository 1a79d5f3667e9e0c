#include "dos/signals.h"
#include "dos/standard_descriptors.h"
#include "dos/terminal.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  // Before anything is opened: no file may take the number of a closed standard stream.
  OpenClosedStandardDescriptors();
  SetUpStandardStreams();
  SetUpSignals();
  return RunTagsift(argc, argv);
}
