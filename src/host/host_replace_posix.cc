// The output file on POSIX hosts. It is opened as `>` opens it (O_WRONLY | O_CREAT, without
// O_TRUNC), so the kernel's rules for links apply (fs.protected_symlinks) and a file the user may
// not write is refused. Everything after that is relative to the folder the kernel found the file
// in, checked to hold that very file. The new file is an O_TMPFILE where the file system has it
// (no name until it is placed), else a file of a short fixed-length name, made and guarded with
// the interrupts held. Either is locked (flock) from its making until it is placed: the name it
// may have for a moment is the only thing a kill can leave, and the kernel drops the lock with
// the process, so the next run placing an output in that folder removes what it can lock.
#include "host/host_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#include "host/signals.h"

/// The thread that starts the writing of a new file to the disk as it is written, and lets the
/// cached pages of the file it replaces go. It shares with the writing thread only the range
/// asked for and the end (under its mutex); the descriptors stay open until it is joined.
struct HostWriteback {
  int handle = -1;    // the new file
  int replaced = -1;  // the file it replaces, when it is renamed over one; -1 for none
  std::mutex mutex;
  std::condition_variable asked;
  int64_t from = 0;  // the bytes asked for whose writing has not been started: [from, to)
  int64_t to = 0;
  bool waiting = false;
  bool ending = false;
  std::thread thread;
};

namespace {

constexpr int kMostLinks = 40;  // as the kernel's own limit on a path's links

/// The descriptor that `path` names as bash's redirections name one: /dev/stdout, /dev/stderr,
/// /dev/fd/N and /proc/self/fd/N; -1 for any other path.
int NamedDescriptor(const std::string& path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const size_t length = std::strlen(prefix);
    if (path.compare(0, length, prefix) != 0 || path.size() == length) continue;
    if (path.size() - length > 9) return -1;
    int number = 0;
    for (size_t at = length; at < path.size(); ++at) {
      if (path[at] < '0' || path[at] > '9') return -1;
      number = number * 10 + (path[at] - '0');
    }
    return number;
  }
  return -1;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder->clear();
    *name = path;
  } else {
    *folder = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
  }
}

/// The path that `path` ends at once the links of its last component are followed, read with
/// readlink one at a time (never resolved with realpath: the file was opened by the kernel's own
/// rules, and the result is only trusted once it is seen to hold that file).
std::string FollowLastLinks(std::string path) {
  for (int link = 0; link < kMostLinks; ++link) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    char text[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), text, sizeof text - 1);
    if (length <= 0) return path;
    std::string target(text, static_cast<size_t>(length));
    if (target[0] != '/') {
      std::string folder, name;
      SplitPath(path, &folder, &name);
      if (!folder.empty()) target = (folder == "/" ? folder : folder + "/") + target;
    }
    path = target;
  }
  return path;
}

/// Opens the folder `path` ("" the current one) for the calls relative to it.
int OpenFolder(const std::string& path) {
  const char* name = path.empty() ? "." : path.c_str();
  int fd = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  // A folder that may be written and searched but not listed.
  if (fd < 0 && errno == EACCES) fd = open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  return fd;
}

/// A short hidden name, the same length whatever the output's name is: it always fits the
/// folder's name limit.
std::string ShortTemporaryName() {
  // The front end's thread alone places outputs, one at a time.
  static std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(getpid()));
  char name[32];
  std::snprintf(name, sizeof name, ".tagsift-%06x", static_cast<unsigned>(random() & 0xFFFFFF));
  return name;
}

/// True when `name` has the shape of a short temporary name: `.tagsift-` and six lower-case hex
/// digits.
bool IsTemporaryName(const char* name) {
  constexpr char kPrefix[] = ".tagsift-";
  constexpr size_t kPrefixLength = sizeof kPrefix - 1;
  if (std::strncmp(name, kPrefix, kPrefixLength) != 0 || std::strlen(name) != kPrefixLength + 6) {
    return false;
  }
  for (const char* at = name + kPrefixLength; *at != '\0'; ++at) {
    if (!((*at >= '0' && *at <= '9') || (*at >= 'a' && *at <= 'f'))) return false;
  }
  return true;
}

/// Removes the temporaries that runs killed before they could place them left in `folder`: the
/// entries of a temporary's name that are regular files of this user and whose lock is free (a
/// live run holds its own). Nothing is waited for; what cannot be read or locked stays.
void RemoveLeftTemporaries(int folder) {
  const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* entries = fdopendir(listed);
  if (entries == nullptr) {
    close(listed);
    return;
  }
  const uid_t user = geteuid();
  while (const struct dirent* entry = readdir(entries)) {
    if (!IsTemporaryName(entry->d_name)) continue;
    struct stat named;
    if (fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode) || named.st_uid != user) {
      continue;
    }
    int fd = openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
      fd = openat(folder, entry->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) continue;
    struct stat opened, still;
    // Locked, and the name still the file locked: no run owns it any more.
    if (fstat(fd, &opened) == 0 && SameFile(opened, named) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(folder, entry->d_name, &still, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(still, opened)) {
      unlinkat(folder, entry->d_name, 0);
    }
    close(fd);
  }
  closedir(entries);
}

/// The name of `fd` in /proc/self/fd, through which linkat names a file that has none.
std::string ProcName(int fd) {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  return self;
}

/// True when /proc/self/fd reaches the open file `fd`.
bool ReachedThroughProc(int fd) {
  struct stat direct, reached;
  return fstat(fd, &direct) == 0 && stat(ProcName(fd).c_str(), &reached) == 0 &&
         direct.st_dev == reached.st_dev && direct.st_ino == reached.st_ino;
}

/// Locks the new file `fd`, just made as `name` in `folder`; false when another run took it for
/// a leftover first (it holds the lock, or has removed the name). A file system without locks
/// leaves the file unlocked: no run can take it then.
bool LockedUnderItsName(int fd, int folder, const std::string& name) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
  struct stat opened, named;
  return fstat(fd, &opened) == 0 &&
         fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named);
}

/// A new file open for writing in `folder` (at `folderPath`), with `mode`: one without a name
/// where the file system has them, else one of a short name, which goes to `namedPath` and is
/// guarded against interrupts. -1 when none can be made.
int CreateTemporary(int folder, const std::string& folderPath, mode_t mode,
                    std::string* namedPath) {
#ifdef O_TMPFILE
  const int unnamed = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (unnamed >= 0) {
    // It is named at the end through /proc/self/fd: where that does not reach it (no /proc), it
    // gets a name at once instead.
    if (ReachedThroughProc(unnamed)) {
      (void)flock(unnamed, LOCK_EX | LOCK_NB);  // nothing else can reach it yet
      fchmod(unnamed, mode);  // the umask takes no bits from a replaced file's permissions
      return unnamed;
    }
    close(unnamed);
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
    return -1;  // only a file system or kernel without O_TMPFILE goes on to a name
  }
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ShortTemporaryName();
    std::string path =
        folderPath.empty() ? name : (folderPath == "/" ? "/" : folderPath + "/") + name;
    HoldInterrupts();
    const int fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 && !LockedUnderItsName(fd, folder, name)) {
      // Another run took it for a leftover before the lock: it removes the name.
      close(fd);
      ReleaseInterrupts();
      continue;
    }
    if (fd >= 0) {
      *namedPath = path;
      GuardTemporaryFile(namedPath->c_str());
      ReleaseInterrupts();
      fchmod(fd, mode);
      return fd;
    }
    ReleaseInterrupts();
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

/// Gives `fd` a name in `folder`: `name` itself (EEXIST when it is taken) or, with `replace`,
/// a short temporary name renamed over `name`. Interrupts are held meanwhile.
bool LinkUnnamed(int fd, int folder, const std::string& name, bool replace) {
  const std::string self = ProcName(fd);
  if (linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != EEXIST || !replace) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = ShortTemporaryName();
    if (linkat(AT_FDCWD, self.c_str(), folder, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (renameat(folder, temporary.c_str(), folder, name.c_str()) == 0) return true;
    const int error = errno;
    unlinkat(folder, temporary.c_str(), 0);
    errno = error;
    return false;
  }
  errno = EEXIST;
  return false;
}

/// Gives the named temporary, `temporary` in the output's folder, the output's name: over what is
/// there, or only where nothing is.
bool PlaceNamed(const HostOutput& output, const std::string& temporary) {
  if (!output.newOnly)
    return renameat(output.folder, temporary.c_str(), output.folder, output.name.c_str()) == 0;
  // A second name for the file fails when the name is taken; a file system without hard links
  // gets the test and the rename, one after the other.
  if (linkat(output.folder, temporary.c_str(), output.folder, output.name.c_str(), 0) == 0) {
    unlinkat(output.folder, temporary.c_str(), 0);
    return true;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EXDEV) return false;
  struct stat status;
  if (fstatat(output.folder, output.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return renameat(output.folder, temporary.c_str(), output.folder, output.name.c_str()) == 0;
}

/// True when `target` is a mount point of its own (a file bind-mounted over another, as a
/// container volume is): it cannot be renamed over.
bool IsMountPoint(int target, int folder) {
#ifdef STATX_MNT_ID
  struct statx fileMount, folderMount;
  if (statx(target, "", AT_EMPTY_PATH, STATX_MNT_ID, &fileMount) == 0 &&
      statx(folder, "", AT_EMPTY_PATH, STATX_MNT_ID, &folderMount) == 0 &&
      (fileMount.stx_mask & STATX_MNT_ID) && (folderMount.stx_mask & STATX_MNT_ID)) {
    return fileMount.stx_mnt_id != folderMount.stx_mnt_id;
  }
#endif
  struct stat file, parent;
  return fstat(target, &file) == 0 && fstat(folder, &parent) == 0 && file.st_dev != parent.st_dev;
}

/// Gives the new file `to` the extended attributes of `from` (its access control list among
/// them); false when one cannot be read or set.
bool CopyExtendedAttributes(int from, int to) {
  std::vector<char> names(4096);
  ssize_t length = flistxattr(from, names.data(), names.size());
  if (length < 0 && errno == ERANGE) {
    const ssize_t needed = flistxattr(from, nullptr, 0);
    if (needed < 0) return false;
    names.resize(static_cast<size_t>(needed) + 1);
    length = flistxattr(from, names.data(), names.size());
  }
  if (length < 0) return errno == ENOTSUP;
  std::vector<char> value;
  for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(&names[at])) + 1) {
    const char* name = &names[static_cast<size_t>(at)];
    const ssize_t size = fgetxattr(from, name, nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<size_t>(size) + 1);
    const ssize_t got = fgetxattr(from, name, value.data(), value.size());
    if (got < 0 || fsetxattr(to, name, value.data(), static_cast<size_t>(got), 0) != 0) {
      return false;
    }
  }
  return true;
}

/// True when the new file `fd` can be given the owner and group of `old`.
bool TakeOwner(int fd, const struct stat& old) {
  struct stat mine;
  if (fstat(fd, &mine) != 0) return false;
  if (mine.st_uid == old.st_uid && mine.st_gid == old.st_gid) return true;
  return fchown(fd, old.st_uid, old.st_gid) == 0;
}

/// A new file for an output written in place, where it can be made: the output's folder, else
/// the folder for temporary files.
int CreateStagingFile(HostOutput* output) {
  if (output->folder >= 0) {
    const int fd =
        CreateTemporary(output->folder, output->folderPath, 0600, &output->temporaryPath);
    if (fd >= 0) return fd;
  }
  const char* base = getenv("TMPDIR");
  const std::string folderPath = base != nullptr && base[0] == '/' ? base : "/tmp";
  const int folder = OpenFolder(folderPath);
  if (folder < 0) return -1;
  const int fd = CreateTemporary(folder, folderPath, 0600, &output->temporaryPath);
  const int error = errno;
  close(folder);
  errno = error;
  return fd;
}

void CloseIfOpen(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

/// Removes the named temporary and closes the new file.
void DropTemporary(HostOutput* output) {
  if (!output->temporaryPath.empty()) {
    HoldInterrupts();
    unlink(output->temporaryPath.c_str());
    UnguardTemporaryFile(output->temporaryPath.c_str());
    output->temporaryPath.clear();
    ReleaseInterrupts();
  }
  if (output->way != HostOutputWay::kStraight) CloseIfOpen(&output->handle);
}

/// Removes the empty file this run made at a dangling link's target, if it is still that file.
void DropMadeFile(HostOutput* output) {
  if (output->madePath.empty()) return;
  HoldInterrupts();
  struct stat made, there;
  if (output->target >= 0 && fstat(output->target, &made) == 0 &&
      fstatat(output->folder, output->name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
      SameFile(made, there) && there.st_size == 0) {
    unlinkat(output->folder, output->name.c_str(), 0);
  }
  UnguardTemporaryFile(output->madePath.c_str());
  output->madePath.clear();
  ReleaseInterrupts();
}

void CloseAll(HostOutput* output) {
  if (output->ownsHandle) CloseIfOpen(&output->handle);
  output->handle = -1;
  CloseIfOpen(&output->target);
  CloseIfOpen(&output->folder);
}

/// The output is the existing regular file `target` (status `old`), found by `hostPath`, made
/// by this run when `made`: chooses between replacing it and writing it in place, and makes the
/// new file. Called with the interrupts held, which it releases.
bool PrepareExisting(HostOutput* output, const std::string& hostPath, const struct stat& old,
                     bool made) {
  SplitPath(FollowLastLinks(hostPath), &output->folderPath, &output->name);
  output->folder = OpenFolder(output->folderPath);
  struct stat there;
  const bool found =
      output->folder >= 0 &&
      fstatat(output->folder, output->name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
      SameFile(there, old);
  if (made && found) {
    output->madePath = (output->folderPath.empty() ? "" : output->folderPath + "/") + output->name;
    GuardTemporaryFile(output->madePath.c_str());
  }
  ReleaseInterrupts();
  // Renaming over the file keeps everything only when the new file can be all the old one was.
  if (found && old.st_nlink == 1 && !IsMountPoint(output->target, output->folder)) {
    const int fd = CreateTemporary(output->folder, output->folderPath, old.st_mode & 07777,
                                   &output->temporaryPath);
    if (fd >= 0) {
      output->handle = fd;
      output->ownsHandle = true;
      output->way = HostOutputWay::kReplace;
      if (TakeOwner(fd, old) && fchmod(fd, old.st_mode & 07777) == 0 &&
          CopyExtendedAttributes(output->target, fd)) {
        return true;
      }
      DropTemporary(output);
    }
  }
  output->way = HostOutputWay::kInPlace;
  output->handle = CreateStagingFile(output);
  output->ownsHandle = true;
  return output->handle >= 0;
}

/// Takes the room for `size` bytes of `fd` on the disk without its growing; false (EOPNOTSUPP
/// where the host or file system cannot) when it cannot.
bool ReserveRoom(int fd, off_t size) {
#ifdef FALLOC_FL_KEEP_SIZE
  return fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0;
#else
  (void)fd;
  (void)size;
  errno = EOPNOTSUPP;
  return false;
#endif
}

/// Copies the finished new file into the output, with the room for it taken first, so that a
/// full disk fails before any byte of the output changes. Interrupts are held meanwhile.
bool CopyInPlace(HostOutput* output) {
  struct stat written, old;
  if (fstat(output->handle, &written) != 0 || fstat(output->target, &old) != 0) return false;
  if (written.st_size > old.st_size && !ReserveRoom(output->target, written.st_size)) {
    // A file system without it gets the room by the file's growing, which is taken back when it
    // fails.
    const int error =
        errno == EOPNOTSUPP ? posix_fallocate(output->target, 0, written.st_size) : errno;
    if (error != 0) {
      (void)ftruncate(output->target, old.st_size);
      errno = error;
      return false;
    }
  }
  static char buffer[1 << 16];  // the front end's thread's, which places one output at a time
  for (off_t at = 0; at < written.st_size;) {
    const ssize_t got = pread(output->handle, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put =
          pwrite(output->target, buffer + done, static_cast<size_t>(got - done), at + done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += put;
    }
    at += got;
  }
  return ftruncate(output->target, written.st_size) == 0 &&
         (fsync(output->target) == 0 || errno == EINVAL);
}

/// Starts the writing of `length` bytes of `handle` from `from` to the disk, without waiting for
/// it: what it cannot do is left to the sync at the end.
void StartWriteback(int handle, int64_t from, int64_t length) {
#if defined(__linux__)
  (void)sync_file_range(handle, from, length, SYNC_FILE_RANGE_WRITE);
#else
  (void)handle;
  (void)from;
  (void)length;
#endif
}

void RunWriteback(HostWriteback* writeback) {
  bool replacedLetGo = writeback->replaced < 0;
  std::unique_lock<std::mutex> lock(writeback->mutex);
  for (;;) {
    while (!writeback->ending && writeback->from == writeback->to) {
      writeback->waiting = true;
      writeback->asked.wait(lock);
      writeback->waiting = false;
    }
    if (writeback->ending) return;
    const int64_t from = writeback->from;
    const int64_t to = writeback->to;
    writeback->from = to;
    lock.unlock();
    StartWriteback(writeback->handle, from, to - from);
    if (!replacedLetGo) {
      // The old file's pages would otherwise be let go at the end, when its place is taken; its
      // bytes stay on the disk, as they are, whatever becomes of the run.
#ifdef POSIX_FADV_DONTNEED
      (void)posix_fadvise(writeback->replaced, 0, 0, POSIX_FADV_DONTNEED);
#endif
      replacedLetGo = true;
    }
    lock.lock();
  }
}

/// The writeback thread of `output`, started now; null when none can be.
HostWriteback* StartWritebackThread(const HostOutput& output) {
  HostWriteback* writeback = new (std::nothrow) HostWriteback;
  if (writeback == nullptr) return nullptr;
  writeback->handle = output.handle;
  if (output.way == HostOutputWay::kReplace && output.madePath.empty())
    writeback->replaced = output.target;
  bool started = false;
  // It takes no interrupt: the handler runs on the thread that writes the output.
  BeginStartingWorkers();
  try {
    writeback->thread = std::thread(RunWriteback, writeback);
    started = true;
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  EndStartingWorkers();
  if (started) return writeback;
  delete writeback;
  return nullptr;
}

/// Ends the writeback thread of `output`, if it has one.
void EndHostWriteback(HostOutput* output) {
  HostWriteback* writeback = output->writeback;
  if (writeback == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(writeback->mutex);
    writeback->ending = true;
  }
  writeback->asked.notify_one();
  writeback->thread.join();
  delete writeback;
  output->writeback = nullptr;
}

}  // namespace

bool OpenHostOutput(HostOutput* output, const std::string& hostPath, bool newOnly) {
  *output = HostOutput{};
  output->newOnly = newOnly;
  const int named = NamedDescriptor(hostPath);
  if (named >= 0) {
    if (fcntl(named, F_GETFD) < 0) return false;  // EBADF: not open
    output->handle = named;
    return true;
  }
  if (hostPath.empty()) {
    errno = ENOENT;
    return false;
  }
  std::string folderPart, namePart;
  SplitPath(hostPath, &folderPart, &namePart);
  if (namePart.empty() || namePart == "." || namePart == "..") {
    errno = EISDIR;
    return false;
  }
  struct stat link;
  if (lstat(hostPath.c_str(), &link) != 0) {
    if (errno != ENOENT) return false;
    // Nothing there: the new file comes beside it, and takes the name at the end.
    SplitPath(hostPath, &output->folderPath, &output->name);
    output->folder = OpenFolder(output->folderPath);
    if (output->folder < 0) return false;
    const mode_t mask = umask(0);
    umask(mask);
    output->way = HostOutputWay::kReplace;
    output->handle =
        CreateTemporary(output->folder, output->folderPath, 0666 & ~mask, &output->temporaryPath);
    output->ownsHandle = true;
    if (output->handle >= 0) return true;
    const int error = errno;
    CloseAll(output);
    errno = error;
    return false;
  }
  if (newOnly) {
    errno = EEXIST;
    return false;
  }
  // A dangling link: `>` makes its target, and so does this open; a failed run takes it away.
  struct stat followed;
  const bool dangling =
      S_ISLNK(link.st_mode) && stat(hostPath.c_str(), &followed) != 0 && errno == ENOENT;
  HoldInterrupts();
  output->target =
      open(hostPath.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  struct stat old;
  if (output->target < 0 || fstat(output->target, &old) != 0) {
    ReleaseInterrupts();
    const int error = errno;
    CloseAll(output);
    errno = error;
    return false;
  }
  fcntl(output->target, F_SETFL, fcntl(output->target, F_GETFL) & ~O_NONBLOCK);
  if (!S_ISREG(old.st_mode)) {
    // A device or a FIFO takes the bytes as they come.
    ReleaseInterrupts();
    output->handle = output->target;
    output->ownsHandle = true;
    output->target = -1;
    return true;
  }
  if (PrepareExisting(output, hostPath, old, dangling)) return true;
  const int error = errno;
  AbandonHostOutput(output);
  errno = error;
  return false;
}

bool FinishHostOutput(HostOutput* output) {
  if (output->way == HostOutputWay::kStraight) {
    const bool closed = !output->ownsHandle || close(output->handle) == 0;
    output->handle = -1;
    return closed;
  }
  EndHostWriteback(output);
  // A file system that cannot sync (EINVAL) has nothing more to write out.
  bool placed = fsync(output->handle) == 0 || errno == EINVAL;
  int error = errno;
  if (output->folder >= 0) RemoveLeftTemporaries(output->folder);
  HoldInterrupts();
  if (placed && output->way == HostOutputWay::kInPlace) {
    placed = CopyInPlace(output);
  } else if (placed) {
    placed = output->temporaryPath.empty()
                 ? LinkUnnamed(output->handle, output->folder, output->name, !output->newOnly)
                 : PlaceNamed(*output,
                              output->temporaryPath.substr(output->temporaryPath.rfind('/') + 1));
    if (placed && !output->temporaryPath.empty()) {
      UnguardTemporaryFile(output->temporaryPath.c_str());
      output->temporaryPath.clear();
    }
    // The new name is on the disk only once the folder is.
    if (placed && fsync(output->folder) != 0 && errno != EINVAL && errno != EBADF) placed = false;
  }
  if (placed && !output->madePath.empty()) {
    UnguardTemporaryFile(output->madePath.c_str());  // the file made is the output now
    output->madePath.clear();
  }
  if (!placed) error = errno;
  ReleaseInterrupts();
  if (!placed) {
    AbandonHostOutput(output);
    errno = error;
    return false;
  }
  DropTemporary(output);
  CloseAll(output);
  return true;
}

void NoteHostOutputWritten(HostOutput* output, size_t count) {
  if (output->way == HostOutputWay::kStraight) return;
  output->written += static_cast<int64_t>(count);
  const int64_t length = output->written - output->writtenBack;
  if (length < kHostWritebackStep) return;
  if (output->writeback == nullptr) output->writeback = StartWritebackThread(*output);
  HostWriteback* writeback = output->writeback;
  if (writeback == nullptr) {
    StartWriteback(output->handle, output->writtenBack, length);
  } else {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(writeback->mutex);
      if (writeback->from == writeback->to) writeback->from = output->writtenBack;
      writeback->to = output->written;
      wake = writeback->waiting;
    }
    if (wake) writeback->asked.notify_one();
  }
  output->writtenBack = output->written;
}

void AbandonHostOutput(HostOutput* output) {
  EndHostWriteback(output);
  if (output->way != HostOutputWay::kStraight) DropTemporary(output);
  DropMadeFile(output);
  CloseAll(output);
}

int64_t HostWritePosition(int handle) {
  struct stat status;
  if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  const int flags = fcntl(handle, F_GETFL);
  if (flags >= 0 && (flags & O_APPEND)) return static_cast<int64_t>(status.st_size);
  const off_t position = lseek(handle, 0, SEEK_CUR);
  return position < 0 ? -1 : static_cast<int64_t>(position);
}

int StandardOutputHandle() { return STDOUT_FILENO; }
