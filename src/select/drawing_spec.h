#pragma once
// One drawing specification: its drive and directory, its ".DWG" defaults, and its validation.
#include "dos/path.h"

/// The drive ("C:") and the directory ("WORK\") of a specification, which the files it finds
/// are named with.
struct CapturedSpec {
  char drive[kDosDriveSize] = "";
  char dir[kDosDirSize] = "";
};

/// The code that rejects a specification that is, or becomes once completed, longer than a DOS
/// path (79 characters): "Can't open input file", since no such drawing can be opened.
inline constexpr int kSpecTooLong = 3;

/// True when the first entry that a search for `path` with directories included finds is a
/// directory other than "." and "..".
bool NamesDirectory(const char* path);

/// The drive and directory of `spec` (a directory counts as its "*.DWG" pattern); without a
/// drive in `spec`, the current drive.
void CaptureDriveDir(const char* spec, CapturedSpec* captured);

/// Completes `spec` (kDosPathSize bytes) in place: a bare drive or a directory becomes its
/// "*.DWG" pattern, an empty name "*", an empty extension ".DWG". False, with `spec` unchanged,
/// when the completed text would be longer than 79 characters.
bool ApplySpecDefaults(char* spec);

/// Checks `spec` (kDosPathSize bytes): 0 when it can name drawings, after rebuilding it from
/// the captured drive and directory and its own name and extension; otherwise 7 (a directory
/// below the current one or the root), 1 (no file name) or 2 (extension neither ".DWG" nor
/// ".BAK"), with `*offendingName` set to `spec`, upper-cased but not rebuilt.
int ValidateSpec(char* spec, const CapturedSpec& captured, const char** offendingName);
