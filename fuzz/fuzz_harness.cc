// The shared part of the fuzz targets: scratch directory, run state reset and the checks.
#include "fuzz_harness.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/file_stream.h"

std::vector<std::string> fuzzFailures;

namespace {

std::string scratchPath;

// Returning 0 keeps nftw walking even when one entry could not be removed.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

// Runs at process exit and first steps out of the scratch tree, which may be the current
// directory.
void RemoveScratchDirectory() {
  if (scratchPath.empty()) return;
  if (chdir("/") != 0) return;
  // FTW_DEPTH hands over a directory after its contents, so remove finds it empty; FTW_PHYS keeps
  // links from being followed, so only the link goes.
  nftw(scratchPath.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

void FuzzFailure(const std::string& what) {
#ifdef TAGSIFT_LIBFUZZER
  std::fprintf(stderr, "\nfuzz check failed: %s\n", what.c_str());
  std::abort();
#else
  // Here the call returns, so the target carries on and one input can add several failures.
  fuzzFailures.push_back(what);
#endif
}

const std::string& FuzzScratchDirectory() {
  // A path already set means the setup below has run, so the exit handler is registered once.
  if (!scratchPath.empty()) return scratchPath;
  // mkdtemp writes the final name over the X's, so both patterns must be writable arrays.
  char pattern[] = "/dev/shm/tagsift-fuzz-XXXXXX";
  char fallback[] = "/tmp/tagsift-fuzz-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) made = mkdtemp(fallback);
  if (made == nullptr) {
    std::perror("fuzz scratch directory");
    std::abort();
  }
  scratchPath = made;
  std::atexit(RemoveScratchDirectory);
  // The drawing pass reports damaged drawings on standard output: not wanted at this rate.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return scratchPath;
}

void EnterScratchDirectory() {
  if (chdir(FuzzScratchDirectory().c_str()) != 0) std::abort();
}

std::string ScratchPath(const char* name) { return FuzzScratchDirectory() + "/" + name; }

void WriteScratchFile(const char* name, const uint8_t* data, size_t size) {
  int handle = open(ScratchPath(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (handle < 0) std::abort();
  // write may take fewer bytes than asked, so the loop goes on from where it stopped; size 0
  // leaves an empty file.
  while (size > 0) {
    ssize_t written = write(handle, data, size);
    if (written <= 0) std::abort();
    data += written;
    size -= static_cast<size_t>(written);
  }
  close(handle);
}

std::string ReadScratchFile(const char* name) {
  std::string content;
  int handle = open(ScratchPath(name).c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened reads as empty text, which CheckWholeLines accepts.
  if (handle < 0) return content;
  char buffer[65536];
  ssize_t got;
  while ((got = read(handle, buffer, sizeof buffer)) > 0)
    content.append(buffer, static_cast<size_t>(got));
  close(handle);
  return content;
}

void OpenScratchExtract(TextOutputStream* extract) {
  static const std::string path = ScratchPath("EXTRACT.TXT");
  if (!CreateTextOutput(extract, path.c_str())) std::abort();
}

void CloseScratchExtract(TextOutputStream* extract) {
  // Closing comes first, so the check reads the finished file.
  if (!CloseTextOutput(extract)) FuzzFailure("a write to the extract file was lost");
  CheckWholeLines(ReadScratchFile("EXTRACT.TXT"));
}

void CheckWholeLines(const std::string& text) {
  if (text.empty()) return;
  if (text.back() != '\n') FuzzFailure("the extract file ends inside a line");
  // In "A\r\nB\n" the line feed at 2 passes and the one at 4 fails, as B precedes it. The test for
  // 0 guards the look back.
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    if (at == 0 || text[at - 1] != '\r') {
      FuzzFailure("a line of the extract file ends without a carriage return");
      return;
    }
  }
}
