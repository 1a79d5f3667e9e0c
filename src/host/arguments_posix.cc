/*
 * The empty body leaves the caller's argc and argv in force.
 */
#include "host/arguments.h"

void TakeProgramArguments(int*, char***) {}
