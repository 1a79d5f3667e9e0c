/*
 * Leaves the program's arguments as they are; both pointers are ignored.
 */
#include "dos/arguments.h"

void TakeProgramArguments(int*, char***) {}
