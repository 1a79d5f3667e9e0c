#pragma once
// What the fuzz targets share: a scratch directory that becomes the process's current directory,
// an error exit that lands back in the target instead of ending the process, the reset of the
// run state between inputs, and the checks that every input must pass.
//
// The same targets build as libFuzzer programs (TAGSIFT_LIBFUZZER: a broken check aborts, which
// is a finding) and into the corpus replay test (a broken check is collected and reported).
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// Where ErrorExit lands while a target runs the program's code; nullptr outside (ErrorExit
/// then aborts: no code of the program may end the process unasked).
extern std::jmp_buf* errorExitLanding;

/// The code of the last ErrorExit since ResetRunState, 0 when none.
extern int errorExitCode;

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

/// Brings every process-wide record of the run back to its state at program start: lists
/// emptied, settings at their initial values, no offending name. (A drawing's state lives in
/// the target's own drawing context.)
void ResetRunState();

/// Creates the extract file "EXTRACT.TXT" in the scratch directory as extractFile.
void OpenScratchExtract();

/// Closes extractFile and checks what it holds: no write lost, and whole CR LF lines only.
void CloseScratchExtract();

/// Checks that `text` is empty or whole lines, every line feed preceded by a carriage return
/// and the last character a line feed.
void CheckWholeLines(const std::string& text);

/// Checks that an ErrorExit code is one of the table's, 1 to 13.
void CheckErrorCode(int code);
