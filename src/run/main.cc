#include "dos/terminal.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  SetUpStandardStreams();
  return RunTagsift(argc, argv);
}
