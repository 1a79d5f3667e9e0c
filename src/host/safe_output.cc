// The output file: buffered, written in whole lines, and put in its place at the end.
#include "host/safe_output.h"

#include <cerrno>
#include <cstring>

#include "host/host_file.h"
#include "host/signals.h"

namespace {

constexpr size_t kPendingLimit = size_t{1} << 16;

void Fail(SafeOutput* output) {
  if (output->error == 0) output->error = errno != 0 ? errno : EIO;
}

/// Writes the `count` bytes at `bytes`, whole lines. A straight output that takes only part of
/// them is cut back to its last whole line, where it can be cut: a part line would pass for a
/// whole one. False when the write failed (`output->error` says why).
bool WriteLines(SafeOutput* output, const char* bytes, size_t count) {
  const bool straight = output->host.way == HostOutputWay::kStraight;
  const int64_t start = straight ? HostWritePosition(output->host.handle) : -1;
  errno = 0;
  BeginGuardedWrite();
  const size_t done = WriteHostFile(output->host.handle, bytes, count);
  EndGuardedWrite();
  NoteHostOutputWritten(&output->host, done);
  if (done == count) return true;
  Fail(output);
  if (start >= 0 && done > 0) {
    const size_t lineFeed = std::string_view(bytes, done).rfind('\n');
    const size_t whole = lineFeed == std::string::npos ? 0 : lineFeed + 1;
    TruncateHostFile(output->host.handle, start + static_cast<int64_t>(whole));
  }
  return false;
}

/// Writes what is pending: up to its last line end unless `all`, the rest staying pending.
void WritePending(SafeOutput* output, bool all) {
  std::string& pending = output->pending;
  if (output->error != 0 || pending.empty()) {
    pending.clear();
    return;
  }
  size_t count = pending.size();
  if (!all) {
    const size_t lineFeed = pending.rfind('\n');
    if (lineFeed == std::string::npos) return;
    count = lineFeed + 1;
  }
  if (WriteLines(output, pending.data(), count)) {
    pending.erase(0, count);
  } else {
    pending.clear();
  }
}

bool Opened(SafeOutput* output, bool opened) {
  if (!opened) Fail(output);
  return opened;
}

}  // namespace

bool OpenSafeOutput(SafeOutput* output, const std::string& path) {
  *output = SafeOutput{};
  output->path = path;
  if (path == "-") {
    output->host.handle = StandardOutputHandle();
    output->descriptor = true;
    output->standardOutput = true;
    return true;
  }
  errno = 0;
  if (!Opened(output, OpenHostOutput(&output->host, path, false))) return false;
  output->descriptor = output->host.way == HostOutputWay::kStraight && !output->host.ownsHandle;
  output->standardOutput = output->descriptor && output->host.handle == StandardOutputHandle();
  return true;
}

bool OpenNewSafeOutput(SafeOutput* output, const std::string& path) {
  *output = SafeOutput{};
  output->path = path;
  if (path == "-") {
    output->error = EEXIST;
    return false;
  }
  errno = 0;
  if (!Opened(output, OpenHostOutput(&output->host, path, true))) return false;
  output->descriptor = output->host.way == HostOutputWay::kStraight && !output->host.ownsHandle;
  output->standardOutput = output->descriptor && output->host.handle == StandardOutputHandle();
  return true;
}

void WriteSafeOutput(SafeOutput* output, std::string_view bytes) {
  if (output->error != 0) return;
  if (output->pending.empty() && bytes.size() >= kPendingLimit) {
    // Bytes that would fill the buffer on their own go out from where they are, in the very
    // write the buffer would make: up to their last line end, the rest pending.
    const size_t lineFeed = bytes.rfind('\n');
    if (lineFeed != std::string_view::npos) {
      if (!WriteLines(output, bytes.data(), lineFeed + 1)) return;
      bytes.remove_prefix(lineFeed + 1);
    }
  }
  output->pending.append(bytes);
  if (output->pending.size() >= kPendingLimit) WritePending(output, false);
}

bool FinishSafeOutput(SafeOutput* output) {
  WritePending(output, true);
  if (output->error != 0) {
    AbandonHostOutput(&output->host);
    return false;
  }
  errno = 0;
  if (!FinishHostOutput(&output->host)) Fail(output);
  return output->error == 0;
}

void AbandonSafeOutput(SafeOutput* output) {
  output->pending.clear();
  AbandonHostOutput(&output->host);
}

const char* SafeOutputErrorText(const SafeOutput& output) { return std::strerror(output.error); }
