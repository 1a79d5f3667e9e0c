#pragma once
// Standard streams: whether standard output is a terminal, their buffering, and the error
// stream reached only after standard output is flushed.
#include <cstdio>

/// True when standard output is a terminal, false when it is redirected.
bool StandardOutputIsTerminal();

/// Standard output unbuffered while it is a terminal and fully buffered otherwise; the error
/// stream unbuffered; both write their bytes as given (a line ends in LF on every host, and what
/// goes to standard output is the exact bytes of the extract). Called once, before anything is
/// written.
void SetUpStandardStreams();

/// The error stream, once what standard output holds has been written: a log that takes both
/// streams then reads in the order of the screen.
FILE* ErrorStream();
