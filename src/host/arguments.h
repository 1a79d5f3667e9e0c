#pragma once
// The program's arguments as the rest of the program takes them: UTF-8 text.

/// Replaces `*argv` (and `*argc`) with the arguments in UTF-8: on a host whose arguments are
/// bytes they stay as they are; on Windows they are taken from the wide command line, since the
/// narrow ones are in the ANSI code page, which loses names outside it. Called once at start-up;
/// the arguments live to the end of the process.
void TakeProgramArguments(int* argc, char*** argv);
