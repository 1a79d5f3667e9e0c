#pragma once
// The output file as the host opens it: as the shell opens a file for `>` (links followed only
// as the host allows, a file the user may not write refused), but never cut at the start. A
// regular file is written to a temporary that has no name of its own where the host can make
// one, and takes the file's place only at the end; a descriptor, a device or a FIFO is written
// straight. Host paths are UTF-8. A failed call leaves its reason in errno.
#include <cstdint>
#include <string>

/// How the bytes reach the output.
enum class HostOutputWay : uint8_t {
  kStraight,  // as they come: standard output, a descriptor, a device, a FIFO
  kReplace,   // into a new file in the output's folder, which replaces the output at the end
  kInPlace,   // into a new file, copied into the output at the end: the output cannot be
              // replaced (a mount point, a file with hard links, an owner the new file cannot
              // have, a folder the user may not write)
};

struct HostWriteback;

/// An output file while it is written.
struct HostOutput {
  HostOutputWay way = HostOutputWay::kStraight;
  int handle = -1;          // where the bytes are written
  bool ownsHandle = false;  // false for a descriptor the process was started with
  int target = -1;          // the output itself, when it exists, opened for writing
  int folder = -1;          // the output's folder (POSIX), open for the calls relative to it
  std::string folderPath;   // the output's folder ("" for the current one), then its name
  std::string name;
  std::string temporaryPath;    // a temporary that has a name (guarded; removed by an interrupt)
  std::string madePath;         // the file this run made at a dangling link's target (guarded too)
  bool newOnly = false;         // the output must not exist, now or at the end
  bool deletedOnClose = false;  // Windows: the temporary goes when its handle is closed
  int64_t written = 0;          // bytes written to the new file so far
  int64_t writtenBack = 0;      // of them, those whose writing to the disk has been started
  HostWriteback* writeback = nullptr;  // the thread that starts it (POSIX), from the first step
};

/// How many bytes of a new file are written before their writing to the disk is started.
constexpr int64_t kHostWritebackStep = int64_t{8} << 20;

/// Opens the output `hostPath`. With `newOnly`, anything at the path (a dangling link too) is
/// EEXIST. False when it cannot be written.
bool OpenHostOutput(HostOutput* output, const std::string& hostPath, bool newOnly);

/// Puts everything written on the disk and the new file in the output's place (kStraight:
/// closes a handle of its own). False, with the output as it was before, when any of it failed.
bool FinishHostOutput(HostOutput* output);

/// Notes `count` more bytes written to the new file (nothing for a straight output). Each time
/// another kHostWritebackStep of them is written, the host starts putting them on the disk
/// without waiting, where it can, so that the sync at the end has little left to wait for: on a
/// thread of its own, started at the first step and ended by FinishHostOutput or
/// AbandonHostOutput, which also lets the cached pages of the file to be replaced go meanwhile
/// (the file itself stays as it is), so that its place is taken quickly at the end. It never
/// fails: the sync at the end decides.
void NoteHostOutputWritten(HostOutput* output, size_t count);

/// Closes everything and removes what the run made: the output is left as it was.
void AbandonHostOutput(HostOutput* output);

/// Where the next write to `handle` lands, when it is a regular file; -1 for anything else.
int64_t HostWritePosition(int handle);

/// The handle of standard output, for the host file calls.
int StandardOutputHandle();
