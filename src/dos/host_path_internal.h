#pragma once
// The literal host form of a DOS path, for the one-call exact attempt before any lookup, and the
// lookup that follows when that attempt fails.
#include <string>

/// `dosPath` with its drive taken off and its separators made "/", each component as written.
/// False (errno ENODEV) when the drive holds nothing.
bool DosPathToHostPath(const char* dosPath, std::string* hostPath);

/// ResolveDosPath without its first exact attempt, for a caller that has just made it.
bool ResolveDosPathByLookup(const char* dosPath, std::string* hostPath);
