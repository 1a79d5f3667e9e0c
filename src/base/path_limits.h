#pragma once
// Whether a text can be a DOS path without losing characters to the path limits.

/// True when `path` has at most 79 characters and its directory part (after the drive, up to
/// and including the last "\" or "/") at most 65.
bool WithinDosPathLimits(const char* path);
