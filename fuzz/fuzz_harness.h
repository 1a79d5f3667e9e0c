#pragma once
// What the fuzz targets share: a scratch directory that becomes the process's current directory,
// the scratch extract file, and the checks that every input must pass. The code the targets run
// keeps no state between inputs and never ends the process: each call returns what it found.
//
// The same targets build as libFuzzer programs (TAGSIFT_LIBFUZZER: a broken check aborts, which
// is a finding) and into the corpus replay test (a broken check is collected and reported).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// The checks that failed since the replay driver last looked (replay builds only).
extern std::vector<std::string> fuzzFailures;

/// Reports a broken promise of the program for the current input.
void FuzzFailure(const std::string& what);

/// The host path of the scratch directory, made on first use (under /dev/shm when it can be)
/// and removed at process end. It is short enough to serve as a DOS path: "/" separates
/// components there too.
const std::string& FuzzScratchDirectory();

/// Makes the scratch directory the current directory of the process (the fuzzer's own paths
/// must be absolute then).
void EnterScratchDirectory();

/// The path of the file `name` in the scratch directory.
std::string ScratchPath(const char* name);

/// Writes `size` bytes to the file `name` of the scratch directory, replacing it.
void WriteScratchFile(const char* name, const uint8_t* data, size_t size);

/// The whole content of the file `name` of the scratch directory.
std::string ReadScratchFile(const char* name);

struct TextOutputStream;

/// Creates the extract file "EXTRACT.TXT" in the scratch directory as `extract`.
void OpenScratchExtract(TextOutputStream* extract);

/// Closes `extract` and checks what it holds: no write lost, and whole CR LF lines only.
void CloseScratchExtract(TextOutputStream* extract);

/// Checks that `text` is empty or whole lines, every line feed preceded by a carriage return
/// and the last character a line feed.
void CheckWholeLines(const std::string& text);
