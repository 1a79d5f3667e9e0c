#pragma once
// Standard streams: whether standard output is a terminal, and their buffering.

/// True when standard output is a terminal, false when it is redirected.
bool StandardOutputIsTerminal();

/// Standard output unbuffered while it is a terminal and fully buffered otherwise; the error
/// stream unbuffered. Called once, before anything is written.
void SetUpStandardStreams();
