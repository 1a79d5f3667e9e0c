// The output file written beside its place and renamed into it at the end.
#include "dos/safe_output.h"

#include <cerrno>
#include <cstring>

#include "dos/host_file.h"
#include "dos/host_file_system.h"
#include "dos/host_replace.h"
#include "dos/signals.h"

namespace {

// The buffer is written whole once it reaches this size: 65,000 bytes held plus 1,000 more make
// 66,000, over 65,536, and go out in one call.
constexpr size_t kPendingLimit = size_t{1} << 16;

// Keeps the first failure, since later ones often only follow from it. Callers set errno to 0
// before the call they test, so a call that fails without a reason counts as EIO, not as some
// stale value.
void Fail(SafeOutput* output) {
  if (output->error == 0) output->error = errno != 0 ? errno : EIO;
}

void WritePending(SafeOutput* output) {
  if (output->error == 0 && !output->pending.empty()) {
    errno = 0;
    if (WriteHostFile(output->handle, output->pending.data(), output->pending.size()) !=
        output->pending.size()) {
      Fail(output);
    }
  }
  // Emptied after a failure too: those bytes are given up.
  output->pending.clear();
}

}  // namespace

bool OpenSafeOutput(SafeOutput* output, const std::string& path) {
  *output = SafeOutput{};
  output->path = path;
  if (path == "-") {
    output->handle = StandardOutputHandle();
    // `temporaryPath` stays empty here, and finishing or abandoning leaves standard output open.
    return true;
  }
  output->targetPath = HostReplacementTarget(path);
  HostStatus status;
  const bool exists = HostStatusOf(output->targetPath, &status);
  // The status call sets errno when the target does not exist yet, which is no failure here.
  errno = 0;
  if (exists && status.type == HostEntryType::kDirectory) {
    output->error = EISDIR;
    return false;
  }
  if (exists && status.type == HostEntryType::kOther) {
    // A device or a FIFO cannot be replaced: it takes the bytes as they come.
    output->handle = CreateHostFile(output->targetPath);
  } else {
    output->handle = CreateHostFileBeside(output->targetPath, &output->temporaryPath);
  }
  if (output->handle < 0) {
    Fail(output);
    return false;
  }
  // An interrupt leaves the old file, and takes the new one away with the run.
  if (!output->temporaryPath.empty()) GuardTemporaryFile(output->temporaryPath.c_str());
  return true;
}

bool OpenNewSafeOutput(SafeOutput* output, const std::string& path) {
  *output = SafeOutput{};
  output->path = path;
  output->targetPath = path;
  // Makes FinishSafeOutput place the file without replacing. The test below only fails early; the
  // one at the end decides.
  output->keepExisting = true;
  HostStatus status;
  if (path == "-" || HostStatusOf(path, &status)) {
    output->error = EEXIST;
    return false;
  }
  errno = 0;
  output->handle = CreateHostFileBeside(path, &output->temporaryPath);
  if (output->handle < 0) {
    Fail(output);
    return false;
  }
  // An interrupt leaves the old file, and takes the new one away with the run.
  if (!output->temporaryPath.empty()) GuardTemporaryFile(output->temporaryPath.c_str());
  return true;
}

// A write error may show only at a later flush, so success is known only from FinishSafeOutput.
void WriteSafeOutput(SafeOutput* output, std::string_view bytes) {
  if (output->error != 0) return;
  output->pending.append(bytes);
  if (output->pending.size() >= kPendingLimit) WritePending(output);
}

// The order matters: flush, sync, close, then rename, so that the name never passes to a file
// whose bytes are not yet on the disk. An error at any step skips the rename, but the handle is
// still closed and the temporary file removed.
bool FinishSafeOutput(SafeOutput* output) {
  WritePending(output);
  if (output->path == "-") return output->error == 0;
  errno = 0;
  if (output->error == 0 && !output->temporaryPath.empty() && !SyncHostFile(output->handle)) {
    Fail(output);
  }
  errno = 0;
  if (!CloseHostFile(output->handle)) Fail(output);
  // AbandonSafeOutput returns at once after this, so calling it on a finished output does no harm.
  output->handle = -1;
  // Output written straight has nothing to rename or remove.
  if (output->temporaryPath.empty()) return output->error == 0;
  errno = 0;
  if (output->error == 0) {
    const bool placed = output->keepExisting
                            ? PlaceNewHostFile(output->temporaryPath, output->targetPath)
                            : ReplaceHostFile(output->temporaryPath, output->targetPath);
    if (!placed) Fail(output);
  }
  if (output->error != 0) RemoveHostFile(output->temporaryPath);
  // The guard ends only after the file has been renamed or removed, so an interrupt before that
  // still finds it guarded.
  UnguardTemporaryFile(output->temporaryPath.c_str());
  output->temporaryPath.clear();
  return output->error == 0;
}

void AbandonSafeOutput(SafeOutput* output) {
  output->pending.clear();
  // A negative handle means that opening failed or the output is already closed.
  if (output->path == "-" || output->handle < 0) return;
  CloseHostFile(output->handle);
  output->handle = -1;
  if (!output->temporaryPath.empty()) {
    RemoveHostFile(output->temporaryPath);
    UnguardTemporaryFile(output->temporaryPath.c_str());
  }
  output->temporaryPath.clear();
}

const char* SafeOutputErrorText(const SafeOutput& output) { return std::strerror(output.error); }
