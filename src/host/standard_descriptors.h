#pragma once
// The standard descriptors at start-up. A process started with standard input, output or error
// closed would give that number to the next file it opens, and the screen texts written to the
// closed stream would land in that file (the extract file, say).

/// Opens the null device on each of the standard descriptors 0, 1 and 2 that is closed. Called
/// first, before anything else is opened.
void OpenClosedStandardDescriptors();
