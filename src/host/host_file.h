#pragma once
// Host file handles under the file streams: open, read, write, cut and close. Host paths are
// UTF-8. A failed call leaves its reason in errno.
#include <cstddef>
#include <cstdint>
#include <string>

/// Opens the regular file `hostPath` for reading, in binary; -1 when it cannot or it is not a
/// regular file. Never waits on a FIFO or device. A `knownSize` of 0 or more is what a status of
/// the path has just found (a regular file of that size): a host may take it as the file's size
/// and type instead of asking again, so that a file replaced in between by something else fails
/// at its reads rather than at the open.
int OpenHostFileForReading(const std::string& hostPath, int64_t knownSize = -1);

/// Creates or truncates `hostPath` for writing, in binary; -1 when it cannot. Never waits on a
/// FIFO without a reader.
int CreateHostFile(const std::string& hostPath);

/// The size of the open file; false when the host cannot tell it.
bool HostFileSize(int handle, int64_t* size);

/// Reads up to `count` bytes at the handle's position; the count read, 0 at the end, -1 on error.
int64_t ReadHostFile(int handle, void* out, size_t count);

/// Reads up to `count` bytes at `position`; the count read, less than `count` only at the end of
/// the file or after a read error. Where ReadHostFile reads next is unspecified afterwards (some
/// hosts move it): a handle is read either this way or that way.
size_t ReadHostFileAt(int handle, unsigned char* out, size_t count, int64_t position);

/// Writes [data, data + length); the count written, less than `length` after a write error.
size_t WriteHostFile(int handle, const char* data, size_t length);

/// Cuts the file to `size` bytes; false when it cannot be cut (a device).
bool TruncateHostFile(int handle, int64_t size);

/// Closes the handle; false when the host reports an error (a write it had deferred failed).
bool CloseHostFile(int handle);
