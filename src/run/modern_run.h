#pragma once
// The run of the modern command line: the template, the PATHs, the drawings read through the
// drawing engine (several at once, taken back in the order they were found), and a report of
// everything that went wrong on the error stream.

/// Exit statuses of the modern command line.
inline constexpr int kModernStatusComplete = 0;    // every drawing read
inline constexpr int kModernStatusIncomplete = 1;  // a drawing skipped, a PATH without drawings,
                                                   // or no line written
inline constexpr int kModernStatusFailed = 2;      // a usage, template or output error, or
                                                   // memory run out: nothing extracted

/// Runs the modern command line over `arguments` (without the program name); the exit status.
int RunModernCommandLine(int argc, char** argv);
