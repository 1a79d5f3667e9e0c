#pragma once
// Scratch directories for tests: a fresh directory under the temporary folder (mkdtemp),
// removed with everything in it when the record goes out of scope.
#include <string>

struct ScratchDirectory {
  std::string path;  // empty when the directory could not be made
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
};

/// A scratch directory that is the current directory while the record lives; the one before
/// is current again at its end. Tests that hand its files to the program's DOS paths name them
/// relative to it, so that the paths stay within the DOS limits wherever the temporary folder
/// lies.
struct ScratchWorkingDirectory : ScratchDirectory {
  ScratchWorkingDirectory();
  ~ScratchWorkingDirectory();
  std::string previous;  // the current directory before
};

/// `dir` + "/" + `name`.
std::string JoinPath(const std::string& dir, const std::string& name);

/// Makes the directory `path` (its parent must exist); true when it exists afterwards.
bool MakeDirectory(const std::string& path);

/// Writes `bytes` to the file at `path`, replacing it; false on failure.
bool WriteFileContent(const std::string& path, const std::string& bytes);

/// The whole content of the file at `path`; empty when it cannot be read.
std::string ReadFileContent(const std::string& path);

/// True when `path` names an existing entry of any kind.
bool PathExists(const std::string& path);

/// Removes `path` and, for a directory, everything below it; symbolic links are not followed.
void RemoveTree(const std::string& path);

/// Makes a FIFO at `path` on a POSIX host; true when it is there. Windows file systems have no
/// FIFOs: nothing is made and the answer is true, so that a test of an entry that is never
/// delivered holds there of the absent entry.
bool MakePosixFifo(const std::string& path);

/// Makes `path` a symbolic link to `target` on a POSIX host; true when it is there. On Windows
/// (where links need privileges) nothing is made and the answer is true, as for MakePosixFifo.
bool MakePosixSymbolicLink(const std::string& target, const std::string& path);
