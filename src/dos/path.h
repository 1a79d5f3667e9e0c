#pragma once
// DOS path rules: a path splits into drive, directory, name and extension, and merges back.
//
// Limits, each counting the terminator:
//   whole path 80 (at most 79 characters), drive 3 ("C:"), directory 66, name 9, extension 5.

inline constexpr int kDosPathSize = 80;
inline constexpr int kDosDriveSize = 3;
inline constexpr int kDosDirSize = 66;
inline constexpr int kDosNameSize = 9;
inline constexpr int kDosExtSize = 5;

/// The four parts of a DOS path; every part is a terminated text, possibly empty.
struct DosPathParts {
  char drive[kDosDriveSize];  // letter and colon, or empty
  char dir[kDosDirSize];      // up to and including the last "\" or "/"
  char name[kDosNameSize];    // file name without extension
  char ext[kDosExtSize];      // from the last "." of the last component, dot included
};

/// Splits `path` under the DOS rules: the path is cut at 80 characters and leading blanks are
/// skipped; a final "." or ".." counts as directory; each part is cut at its limit.
void DosSplitPath(const char* path, DosPathParts* parts);

/// Merges the parts into `path` (kDosPathSize bytes): the drive; the directory, followed by "\"
/// unless it is empty or already ends in "\" or "/"; the name; the extension, with a "." put in
/// front unless it begins with one. The result is cut at 79 characters.
void DosMergePath(char* path, const char* drive, const char* dir, const char* name,
                  const char* ext);

/// Copies `text` into `path` (kDosPathSize bytes), cut at 79 characters.
void DosCopyPath(char* path, const char* text);

/// Upper-cases the letters a to z of `text` in place; every other byte stays.
void DosUpperCase(char* text);
