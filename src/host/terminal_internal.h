#pragma once
// The buffering of the standard streams, the same on every host once the host has said whether
// standard output is a terminal.

/// Standard output unbuffered on a terminal and fully buffered otherwise; the error stream
/// unbuffered.
void BufferStandardStreams();
