#pragma once
// The subdirectory mark: a drawing specification whose directory part ends in the component
// "**" ("ARCHIVE\**\*.DWG", "**\*.BAK") names its directory and every directory below it. The
// specification is completed and validated without the mark; the list keeps it with the mark.
#include <cstddef>

#include "dos/path.h"

/// The characters the mark adds to a specification: "**" and its separator.
inline constexpr int kSubdirectoryMarkLength = 3;

/// Room for a completed specification with its mark.
inline constexpr int kMarkedSpecSize = kDosPathSize + kSubdirectoryMarkLength;

/// The offset of the mark in the first `length` characters of `spec`, when the last component
/// of their directory part is "**"; -1 when there is none.
int FindSubdirectoryMark(const char* spec, size_t length);

/// The length of the first `length` characters of `spec` once their mark is taken out.
size_t LengthWithoutMark(const char* spec, size_t length);

/// Copies the first `length` characters of `spec` into `plain` (kDosPathSize bytes) without
/// their mark. True when they had one; false, with `plain` a plain copy, when they had none.
/// Either copy is cut at 79 characters.
bool TakeSubdirectoryMark(const char* spec, size_t length, char* plain);

/// Writes the completed specification `completed` (at most 79 characters) into `marked`
/// (kMarkedSpecSize bytes) with the mark put back as the last component of its directory part:
/// "WORK\*.DWG" becomes "WORK\**\*.DWG", "C:*.DWG" becomes "C:**\*.DWG".
void PutSubdirectoryMark(const char* completed, char* marked);
