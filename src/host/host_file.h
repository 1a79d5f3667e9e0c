#pragma once
// Host file handles under the file streams: open, read, write, cut and close. Host paths are
// UTF-8. A failed call leaves its reason in errno.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

/// A `knownSize` for OpenHostFileForReading: a listing of the file's folder has just found it a
/// regular file, without its size.
inline constexpr int64_t kListedRegularFile = -2;

/// Opens the regular file `hostPath` for reading, in binary; -1 when it cannot or it is not a
/// regular file. Never waits on a FIFO or device. A `knownSize` of 0 or more is what a status of
/// the path has just found (a regular file of that size): a host may take it as the file's size
/// and type instead of asking again, so that a file replaced in between by something else fails
/// at its reads rather than at the open. With kListedRegularFile a host may leave the check to
/// HostFileSize, so that a small file costs its open, one read and its close.
int OpenHostFileForReading(const std::string& hostPath, int64_t knownSize = -1);

/// Creates or truncates `hostPath` for writing, in binary; -1 when it cannot. Never waits on a
/// FIFO without a reader.
int CreateHostFile(const std::string& hostPath);

/// The cut of a file just opened for writing to nothing, under way on a thread of its own while
/// the caller goes on; FinishHostFileCut waits for it, and must be called before the record goes.
struct HostFileCut {
  std::thread thread;
  bool pending = false;           // a cut to wait for
  std::atomic<bool> done{false};  // the thread has made it, or failed to
  bool failed = false;            // the cut could not be made: `error` says why
  int error = 0;
};

/// Creates or opens `hostPath` for writing as CreateHostFile does, but an existing regular file
/// that holds anything is cut to nothing on a thread of `cut` (here, when no thread can be had;
/// or here on hosts that always cut here): a cut that takes the file system long (a large file,
/// its blocks given back) goes on beside the caller's work. Anything else is left as
/// CreateHostFile leaves it (a device, a FIFO, a terminal are never cut). -1 when the file
/// cannot be opened, or cut here.
int CreateHostFileCutLater(const std::string& hostPath, HostFileCut* cut);

/// Whether FinishHostFileCut would not wait.
inline bool HostFileCutDone(const HostFileCut& cut) {
  return !cut.pending || cut.done.load(std::memory_order_acquire);
}

/// Waits for the cut CreateHostFileCutLater started, if any; false (errno set) when it failed.
bool FinishHostFileCut(HostFileCut* cut);

/// The size of the open file; false when the host cannot tell it, or (EISDIR, EACCES) when a
/// file opened as listed is not a regular file.
bool HostFileSize(int handle, int64_t* size);

/// The size of the open file when the host knows it without asking the system again; false when
/// only HostFileSize can tell it (a file opened as listed, kListedRegularFile).
bool KnownHostFileSize(int handle, int64_t* size);

/// Reads up to `count` bytes at the handle's position; the count read, 0 at the end, -1 on error.
int64_t ReadHostFile(int handle, void* out, size_t count);

/// Reads up to `count` bytes at `position`; the count read, less than `count` only at the end of
/// the file or after a read error. Where ReadHostFile reads next is unspecified afterwards (some
/// hosts move it): a handle is read either this way or that way.
size_t ReadHostFileAt(int handle, unsigned char* out, size_t count, int64_t position);

/// Reads up to `count` bytes at `position` in one read: fewer than `count` only at the end of a
/// regular file; -1 (errno set) when the read fails (a file opened as listed that is no regular
/// file any more).
int64_t ReadHostFileOnceAt(int handle, unsigned char* out, size_t count, int64_t position);

/// Writes [data, data + length); the count written, less than `length` after a write error.
size_t WriteHostFile(int handle, const char* data, size_t length);

/// Cuts the file to `size` bytes; false when it cannot be cut (a device).
bool TruncateHostFile(int handle, int64_t size);

/// Closes the handle; false when the host reports an error (a write it had deferred failed).
bool CloseHostFile(int handle);
