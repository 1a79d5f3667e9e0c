// The output file under hostile and unusual conditions, through the built binary: links planted
// by another user, descriptors named as files, long names, files that cannot be renamed over,
// owners, modes and hard links, dangling links, full disks and interrupts. Each case looks at
// what is left afterwards: the file's bytes, owner and mode, the folder's names, the status and
// the report.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "drawing_writer/drawing_writer.h"
#include "run/whole_program_test.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

/// A drawing with `count` insertions of PUMP, each with a PART_NO.
Drawing Parts(int count) {
  Drawing drawing;
  AddBlockRecord(&drawing, "PUMP");
  AddLayerRecord(&drawing, "0");
  for (int index = 0; index < count; ++index) {
    AddInsert(&drawing, 0, index, 2.5, true);
    AddAttrib(&drawing, "PART_NO", "P-" + std::to_string(index));
    AddSeqend(&drawing);
  }
  return drawing;
}

/// In a run's child: writes past `bytes` fail as on a full disk (EFBIG, no signal).
void LimitFileSize(rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

/// What a run says when w/out.csv passes that limit.
constexpr char kOutTooLarge[] =
    "tagsift: cannot write w/out.csv: File too large; nothing written\n";

struct FileState {
  bool exists = false;
  bool link = false;
  std::string content;
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  nlink_t links = 0;
};

FileState StateOf(const std::string& path) {
  FileState state;
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return state;
  state.exists = true;
  state.link = S_ISLNK(status.st_mode);
  if (!state.link) {
    state.content = ReadFileContent(path);
    state.owner = status.st_uid;
    state.group = status.st_gid;
    state.mode = status.st_mode & 07777;
    state.links = status.st_nlink;
  }
  return state;
}

class OutputFileTest : public WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    ASSERT_TRUE(WriteFileContent(File("T.TXT"), "BL:NAME C008000\r\nPART_NO C010000\r\n"));
    ASSERT_TRUE(WriteDrawingFile(File("plan.dwg"), Parts(3)));
    ASSERT_TRUE(MakeDirectory(File("w")));
  }

  void InterruptRounds(bool hideProc);

  /// The extract of plan.dwg as a file holds it and as standard output takes it.
  void MakeReferences() {
    ProgramResult reference = Run({"-q", "-t", "T.TXT", "plan.dwg"});
    ASSERT_EQ(reference.status, 0) << reference.standardError;
    streamed = reference.standardOutput;
    reference = Run({"-q", "-t", "T.TXT", "-o", "reference.csv", "plan.dwg"});
    ASSERT_EQ(reference.status, 0) << reference.standardError;
    extract = ReadFileContent(File("reference.csv"));
  }

  /// The names in the folder `w`, hidden ones included.
  std::vector<std::string> Listing(const std::string& folder = "w") {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(File(folder))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  ProgramResult RunWith(const std::vector<std::string>& arguments, bool asNobody,
                        const std::function<void()>& inChild = nullptr);

  std::string extract;   // as a file holds it
  std::string streamed;  // as standard output takes it

 public:  // for the preparations of the cases
  using WholeProgramTest::File;

  /// Opens the scratch tree to user nobody and copies the binary into it; false when the
  /// test cannot run as two users here.
  bool OpenToNobody() {
    if (geteuid() != 0 || TagsiftIsWindowsBuild()) return false;
    std::error_code ignored;
    fs::copy_file(TagsiftBinary(), File("tagsift"), fs::copy_options::overwrite_existing, ignored);
    for (const char* path : {"", "tagsift", "T.TXT", "plan.dwg"}) {
      if (chmod(File(path).c_str(), 0755) != 0) return false;
    }
    return chmod(File("w").c_str(), 0777) == 0;
  }
};

/// Runs tagsift with `arguments` in the scratch folder, after `inChild` in the child, as user
/// nobody when `asNobody`. Status 125 when the child could not become nobody.
ProgramResult OutputFileTest::RunWith(const std::vector<std::string>& arguments, bool asNobody,
                                      const std::function<void()>& inChild) {
  std::vector<std::string> command =
      asNobody ? std::vector<std::string>{"./tagsift"} : TagsiftCommand();  // Wine too, for a .exe
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunInChildProcess(scratch.path, [&] {
    if (inChild) inChild();
    if (asNobody && (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0)) {
      _exit(125);
    }
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  });
}

/// One run with -o OUTPUT over a prepared folder, and what must be there afterwards.
struct OutputCase {
  const char* fault;
  std::function<std::string(OutputFileTest*)> prepare;  // a reason to skip, or ""
  std::string output;
  bool asNobody;
  int status;
  std::string report;                                    // "%s" stands for the output
  std::vector<std::pair<std::string, FileState>> files;  // content "=" stands for the extract
  std::vector<std::string> listing;                      // the names in w afterwards
};                                                       // a file's mode 0 is not looked at

const std::string kLong(251, 'n');  // with ".csv", a name of 255 bytes

TEST_F(OutputFileTest, EachOutputIsOpenedAsTheShellOpensItAndLeftWholeWithItsOwnerAndMode) {
  MakeReferences();
  auto owned = [](const std::string& content, uid_t owner, gid_t group, mode_t mode,
                  nlink_t links = 1) {
    FileState state;
    state.exists = true;
    state.content = content;
    state.owner = owner;
    state.group = group;
    state.mode = mode;
    state.links = links;
    return state;
  };
  FileState aLink;
  aLink.exists = true;
  aLink.link = true;
  const mode_t newMode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
  }();
  const OutputCase cases[] = {
      {"a link planted by another user in a sticky folder is followed only as the kernel allows",
       [](OutputFileTest* test) -> std::string {
         if (geteuid() != 0 || TagsiftIsWindowsBuild()) return "needs root and a second user";
         if (ReadFileContent("/proc/sys/fs/protected_symlinks") != "1\n") {
           return "fs.protected_symlinks is off here: the kernel follows the link, as > does";
         }
         if (!WriteFileContent(test->File("w/secret"), "root only\n") ||
             chmod(test->File("w/secret").c_str(), 0600) != 0 ||
             chmod(test->File("w").c_str(), 01777) != 0 ||
             symlink("secret", test->File("w/report.csv").c_str()) != 0 ||
             lchown(test->File("w/report.csv").c_str(), kNobody, kNogroup) != 0) {
           return "cannot plant the link";
         }
         return "";
       },
       "w/report.csv",
       false,
       2,
       "tagsift: cannot create %s: Permission denied\n",
       {{"w/secret", owned("root only\n", 0, 0, 0600)}, {"w/report.csv", aLink}},
       {"report.csv", "secret"}},
      {"a name of 255 bytes replaces the file of that name",
       [](OutputFileTest* test) -> std::string {
         return WriteFileContent(test->File("w/" + kLong + ".csv"), "old\n") ? "" : "no file";
       },
       "w/" + kLong + ".csv",
       false,
       0,
       "",
       {{"w/" + kLong + ".csv", FileState{}}},
       {kLong + ".csv"}},
      {"a replaced file keeps its owner, group and mode",
       [](OutputFileTest* test) -> std::string {
         if (geteuid() != 0 || TagsiftIsWindowsBuild()) return "needs root to give a file away";
         const std::string path = test->File("w/out.csv");
         return WriteFileContent(path, "old\n") && chown(path.c_str(), kNobody, kNogroup) == 0 &&
                        chmod(path.c_str(), 0640) == 0
                    ? ""
                    : "cannot give the file away";
       },
       "w/out.csv",
       false,
       0,
       "",
       {{"w/out.csv", owned("=", kNobody, kNogroup, 0640)}},
       {"out.csv"}},
      {"a file that the user may not write is refused as > refuses it",
       [](OutputFileTest* test) -> std::string {
         if (!test->OpenToNobody()) return "needs root and a second user";
         const std::string path = test->File("w/ro.csv");
         return WriteFileContent(path, "old\n") && chown(path.c_str(), kNobody, kNogroup) == 0 &&
                        chmod(path.c_str(), 0444) == 0
                    ? ""
                    : "cannot make the file";
       },
       "w/ro.csv",
       true,
       2,
       "tagsift: cannot create %s: Permission denied\n",
       {{"w/ro.csv", owned("old\n", kNobody, kNogroup, 0444)}},
       {"ro.csv"}},
      {"a read-only file is refused at the start, as > refuses it",
       [](OutputFileTest* test) -> std::string {
         // As root only Windows refuses it (the read-only attribute); the run as nobody above
         // shows POSIX.
         if (!TagsiftIsWindowsBuild()) return "root may write a read-only file on POSIX";
         const std::string path = test->File("w/ro.csv");
         return WriteFileContent(path, "old\n") && chmod(path.c_str(), 0444) == 0 ? "" : "no file";
       },
       "w/ro.csv",
       false,
       2,
       "tagsift: cannot create %s: Permission denied\n",
       {{"w/ro.csv", owned("old\n", geteuid(), getegid(), 0444)}},
       {"ro.csv"}},
      {"a file of another owner that the user may write is written in place, owner kept",
       [](OutputFileTest* test) -> std::string {
         if (!test->OpenToNobody()) return "needs root and a second user";
         const std::string path = test->File("w/shared.csv");
         return WriteFileContent(path, "old\n") && chown(path.c_str(), 0, kNogroup) == 0 &&
                        chmod(path.c_str(), 0664) == 0
                    ? ""
                    : "cannot make the file";
       },
       "w/shared.csv",
       true,
       0,
       "",
       {{"w/shared.csv", owned("=", 0, kNogroup, 0664)}},
       {"shared.csv"}},
      {"a file with a second name keeps it: both names hold the new extract",
       [](OutputFileTest* test) -> std::string {
         return WriteFileContent(test->File("w/out.csv"), "old\n") &&
                        link(test->File("w/out.csv").c_str(), test->File("w/keep.csv").c_str()) == 0
                    ? ""
                    : "no hard links here";
       },
       "w/out.csv",
       false,
       0,
       "",
       {{"w/out.csv", owned("=", geteuid(), getegid(), 0, 2)},
        {"w/keep.csv", owned("=", geteuid(), getegid(), 0, 2)}},
       {"keep.csv", "out.csv"}},
      {"a dangling link gets its target made, and stays a link",
       [](OutputFileTest* test) -> std::string {
         if (TagsiftIsWindowsBuild()) return "the Windows tests make no links";
         return symlink("made.csv", test->File("w/out.csv").c_str()) == 0 ? "" : "no links";
       },
       "w/out.csv",
       false,
       0,
       "",
       {{"w/out.csv", aLink}, {"w/made.csv", owned("=", geteuid(), getegid(), newMode)}},
       {"made.csv", "out.csv"}},
      {"an empty output name is refused at the start",
       [](OutputFileTest* test) -> std::string {
         return WriteFileContent(test->File("w/out.csv"), "old\n") ? "" : "no file";
       },
       "",
       false,
       2,
       "tagsift: -o needs a file name, not an empty one ('-' is standard output)\n"
       "Try 'tagsift --help' for more information.\n",
       {{"w/out.csv", owned("old\n", geteuid(), getegid(), 0)}},
       {"out.csv"}},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.fault);
    RemoveTree(File("w"));
    ASSERT_TRUE(MakeDirectory(File("w")));
    chmod(File("w").c_str(), 0755);
    const std::string skip = c.prepare(this);
    if (!skip.empty()) {
      std::printf("[ SKIPPED  ] %s: %s\n", c.fault, skip.c_str());
      continue;
    }
    ProgramResult result = RunWith({"-q", "-t", "T.TXT", "-o", c.output, "plan.dwg"}, c.asNobody);
    ASSERT_NE(result.status, 125) << "cannot become user nobody";
    EXPECT_EQ(result.status, c.status);
    std::string report = c.report;
    if (const size_t at = report.find("%s"); at != std::string::npos) {
      report.replace(at, 2, c.output);
    }
    EXPECT_EQ(result.standardError, report);
    for (const auto& [path, expected] : c.files) {
      SCOPED_TRACE(path);
      const FileState state = StateOf(File(path));
      ASSERT_TRUE(state.exists);
      EXPECT_EQ(state.link, expected.link);
      if (expected.link) continue;
      EXPECT_EQ(state.content,
                expected.content == "=" || !expected.exists ? extract : expected.content);
      if (!expected.exists) continue;  // only the bytes are asked for
      EXPECT_EQ(state.owner, expected.owner);
      EXPECT_EQ(state.group, expected.group);
      if (expected.mode != 0) {
        EXPECT_EQ(state.mode, expected.mode);
      }
      EXPECT_EQ(state.links, expected.links);
    }
    EXPECT_EQ(Listing(), c.listing);
  }
}

TEST_F(OutputFileTest, ADescriptorNamedAsAFileIsWrittenAsStandardOutputIs) {
  if (TagsiftIsWindowsBuild()) GTEST_SKIP() << "Windows names no descriptor as a file";
  MakeReferences();
  const std::vector<std::vector<std::string>> runs = {
      {"-q", "-t", "T.TXT", "-o", "/dev/stdout", "plan.dwg"},
      {"-q", "-t", "T.TXT", "-o", "/dev/fd/1", "plan.dwg"},
      {"-q", "-t", "T.TXT", "-o", "/proc/self/fd/1", "plan.dwg"},
      {"-q", "--tags", "-f", "csv", "-o", "/dev/stdout", "plan.dwg"},
  };
  for (const std::vector<std::string>& arguments : runs) {
    SCOPED_TRACE(arguments[4]);
    ASSERT_TRUE(WriteFileContent(File("w/all.csv"), "before\n"));
    ProgramResult result = RunWith(arguments, false, [&] {
      const int fd = open(File("w/all.csv").c_str(), O_WRONLY | O_APPEND);
      if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
    });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardError, "");
    const std::string content = ReadFileContent(File("w/all.csv"));
    EXPECT_EQ(content.substr(0, 7), "before\n");
    if (arguments[1] == "-t") {
      EXPECT_EQ(content.substr(7), streamed);
    }
    EXPECT_GT(content.size(), 7u);
    EXPECT_EQ(Listing(), std::vector<std::string>{"all.csv"});
  }
}

TEST_F(OutputFileTest, StandardOutputOnAFullDiskIsCutBackToItsLastWholeLine) {
  if (TagsiftIsWindowsBuild()) GTEST_SKIP() << "a file size limit is POSIX";
  ASSERT_TRUE(WriteDrawingFile(File("big.dwg"), Parts(3000)));
  const std::string whole = Run({"-q", "-t", "T.TXT", "big.dwg"}).standardOutput;
  for (const char* output : {"-", "/dev/stdout"}) {
    SCOPED_TRACE(output);
    ASSERT_TRUE(WriteFileContent(File("w/out.csv"), ""));
    // A file size limit makes the writes fail as a full disk does; 3 bytes of a line pass it.
    ProgramResult result = RunWith({"-q", "-t", "T.TXT", "-o", output, "big.dwg"}, false, [&] {
      const int fd = open(File("w/out.csv").c_str(), O_WRONLY | O_TRUNC);
      if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
      LimitFileSize(10003);
    });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.standardError, "tagsift: cannot write standard output: File too large\n");
    const std::string content = ReadFileContent(File("w/out.csv"));
    ASSERT_FALSE(content.empty());
    EXPECT_LE(content.size(), 10003u);
    EXPECT_EQ(content.back(), '\n');
    EXPECT_TRUE(content == whole.substr(0, content.size()));
  }
}

TEST_F(OutputFileTest, ABindMountedFileIsWrittenInPlaceAndLeftWhole) {
  if (TagsiftIsWindowsBuild()) GTEST_SKIP() << "bind mounts are Linux";
  if (geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
  MakeReferences();
  ASSERT_TRUE(WriteFileContent(File("w/out.csv"), "under\n"));
  ASSERT_TRUE(WriteFileContent(File("volume.csv"), "old\n"));
  ASSERT_EQ(chmod(File("volume.csv").c_str(), 0640), 0);
  // In a mount namespace of the child's own, the volume's file is mounted over w/out.csv, as a
  // container's volume is; the run's writes reach the volume's file.
  auto mountVolume = [&] {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(File("volume.csv").c_str(), File("w/out.csv").c_str(), nullptr, MS_BIND, nullptr) !=
            0) {
      _exit(124);
    }
  };
  ProgramResult result =
      RunWith({"-q", "-t", "T.TXT", "-o", "w/out.csv", "plan.dwg"}, false, mountVolume);
  if (result.status == 124) GTEST_SKIP() << "no bind mount in a namespace of its own here";
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(ReadFileContent(File("volume.csv")), extract);
  EXPECT_EQ(StateOf(File("volume.csv")).mode, 0640u);
  EXPECT_EQ(ReadFileContent(File("w/out.csv")), "under\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"out.csv"});

  // A run that fails leaves the volume's file as it was.
  ASSERT_TRUE(WriteDrawingFile(File("big.dwg"), Parts(3000)));
  result = RunWith({"-q", "-t", "T.TXT", "-o", "w/out.csv", "big.dwg"}, false, [&] {
    mountVolume();
    LimitFileSize(20000);
  });
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.standardError, kOutTooLarge);
  EXPECT_EQ(ReadFileContent(File("volume.csv")), extract);
  EXPECT_EQ(Listing(), std::vector<std::string>{"out.csv"});
}

TEST_F(OutputFileTest, AFailedRunTakesAwayTheTargetItMadeForADanglingLink) {
  if (TagsiftIsWindowsBuild()) GTEST_SKIP() << "the Windows tests make no links";
  ASSERT_TRUE(WriteDrawingFile(File("big.dwg"), Parts(3000)));
  ASSERT_EQ(symlink("made.csv", File("w/out.csv").c_str()), 0);
  ProgramResult result = RunWith({"-q", "-t", "T.TXT", "-o", "w/out.csv", "big.dwg"}, false,
                                 [] { LimitFileSize(20000); });
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.standardError, kOutTooLarge);
  EXPECT_EQ(Listing(), std::vector<std::string>{"out.csv"});
}

TEST_F(OutputFileTest, AFailureInsideTheOnlyDrawingIsReportedAndTheOldFileKept) {
  if (TagsiftIsWindowsBuild()) GTEST_SKIP() << "a file size limit is POSIX";
  // Lines enough to be handed over while the drawing is read: the failure stops the drawing, so
  // none of its lines is counted.
  ASSERT_TRUE(WriteDrawingFile(File("huge.dwg"), Parts(90000)));
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    ASSERT_TRUE(WriteFileContent(File("w/out.csv"), "old\n"));
    ProgramResult result = RunWith({"-j", jobs, "-t", "T.TXT", "-o", "w/out.csv", "huge.dwg"},
                                   false, [] { LimitFileSize(20000); });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.standardError, kOutTooLarge);
    EXPECT_EQ(ReadFileContent(File("w/out.csv")), "old\n");
    EXPECT_EQ(Listing(), std::vector<std::string>{"out.csv"});
  }
}

TEST_F(OutputFileTest, AStarterTemplateKeepsWhatItReplacesAndTakesALongName) {
  const std::string name = "w/" + kLong + ".TXT";
  ProgramResult result = Run({"-q", "--tags", "--starter-template", name, "plan.dwg"});
  EXPECT_EQ(result.status, 0) << result.standardError;
  EXPECT_NE(ReadFileContent(File(name)).find("PART_NO"), std::string::npos);
  if (geteuid() != 0 || TagsiftIsWindowsBuild()) return;
  ASSERT_EQ(chown(File(name).c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chmod(File(name).c_str(), 0604), 0);
  result = Run({"-q", "--tags", "--starter-template", name, "--force", "plan.dwg"});
  EXPECT_EQ(result.status, 0) << result.standardError;
  const FileState state = StateOf(File(name));
  EXPECT_EQ(state.owner, kNobody);
  EXPECT_EQ(state.group, kNogroup);
  EXPECT_EQ(state.mode, 0604u);
  EXPECT_EQ(Listing(), std::vector<std::string>{kLong + ".TXT"});
}

/// In a child about to run tagsift: hides its /proc/self/fd under an empty folder, in a mount
/// namespace of its own, so that a file without a name cannot be given one (linkat through
/// /proc/self/fd) and the short named temporary is used. Ends the child with 124 when it cannot.
void HideProc() {
  const std::string own = "/proc/" + std::to_string(getpid()) + "/fd";
  if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("none", own.c_str(), "tmpfs", 0, nullptr) != 0) {
    _exit(124);
  }
  // LeakSanitizer looks for the threads of the process it checks under /proc, which this child
  // no longer shows whole: a sanitizer build would fail the run on its own check.
  const char* options = getenv("ASAN_OPTIONS");
  const std::string withoutLeakCheck =
      std::string(options != nullptr ? options : "") + ":detect_leaks=0";
  setenv("ASAN_OPTIONS", withoutLeakCheck.c_str(), 1);
}

/// True when `name` has the shape of tagsift's short temporary names.
bool IsTemporaryName(const std::string& name) {
  return name.size() == 15 && name.compare(0, 9, ".tagsift-") == 0 &&
         name.find_first_not_of("0123456789abcdef", 9) == std::string::npos;
}

/// Signals at moments spread over a whole run, each round from the old file alone: the folder
/// must hold the old file or the finished one, nothing else. SIGKILL cannot be caught: the run
/// may leave the temporary it was naming at that moment, which the next run placing an output
/// in that folder removes; after that run the folder holds nothing else.
void OutputFileTest::InterruptRounds(bool hideProc) {
  ASSERT_TRUE(MakeDirectory(File("a")));
  for (int index = 0; index < 40; ++index) {
    ASSERT_TRUE(WriteDrawingFile(File("a/d" + std::to_string(index) + ".dwg"), Parts(200)));
  }
  ASSERT_TRUE(WriteFileContent(File("w/out.csv"), "old\n"));
  const auto start = std::chrono::steady_clock::now();
  ProgramResult whole = Run({"-q", "-t", "T.TXT", "-o", "w/out.csv", "a"});
  ASSERT_EQ(whole.status, 0);
  // The moments of the signals span the whole run, its start and its end included.
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  constexpr int kRounds = 48;
  const std::string done = ReadFileContent(File("w/out.csv"));
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
  for (int round = 0; round < kRounds; ++round) {
    const int signalNumber = signals[round % 4];
    RemoveTree(File("w"));
    ASSERT_TRUE(MakeDirectory(File("w")));
    ASSERT_TRUE(WriteFileContent(File("w/out.csv"), "old\n"));
    const auto delay = took * 5 / 4 * round / kRounds;
    const std::vector<std::string> command = TagsiftCommand();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setsid();
      if (chdir(scratch.path.c_str()) != 0) _exit(126);
      if (hideProc) HideProc();
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execl(command[0].c_str(), command[0].c_str(), "-q", "-j", round % 2 ? "4" : "1", "-t",
            "T.TXT", "-o", "w/out.csv", "a", static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(delay);
    kill(child, signalNumber);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    SCOPED_TRACE("signal " + std::to_string(signalNumber) + " after " +
                 std::to_string(delay.count()) + " us");
    std::vector<std::string> names = Listing();
    if (signalNumber == SIGKILL) {
      std::erase_if(names, IsTemporaryName);
      EXPECT_LE(Listing().size(), 2u);
    }
    EXPECT_EQ(names, std::vector<std::string>{"out.csv"});
    const std::string content = ReadFileContent(File("w/out.csv"));
    EXPECT_TRUE(content == "old\n" || content == done) << content.size();
    if (WIFEXITED(status)) {
      EXPECT_TRUE(content == done) << content.size();
    }
    if (signalNumber == SIGKILL) {
      ProgramResult next = RunWith({"-q", "-t", "T.TXT", "-o", "w/next.csv", "plan.dwg"}, false,
                                   hideProc ? HideProc : std::function<void()>());
      EXPECT_EQ(next.status, 0) << next.standardError;
      EXPECT_EQ(Listing(), (std::vector<std::string>{"next.csv", "out.csv"}));
    }
  }
}

TEST_F(OutputFileTest, NoInterruptOrKillLeavesATemporaryWhateverTheMoment) {
  if (TagsiftIsWindowsBuild()) GTEST_SKIP() << "Wine does not pass signals on";
  InterruptRounds(false);
}

TEST_F(OutputFileTest, TheShortNamedTemporaryFitsALongNameAndNoInterruptLeavesIt) {
  if (TagsiftIsWindowsBuild()) GTEST_SKIP() << "Wine does not pass signals on";
  if (geteuid() != 0) GTEST_SKIP() << "hiding /proc/self/fd needs root";
  // Where no file can be without a name, the temporary's short name still fits beside a name
  // of 255 bytes, and the file keeps its mode.
  const std::string name = "w/" + kLong + ".csv";
  ASSERT_TRUE(WriteFileContent(File(name), "old\n"));
  ASSERT_EQ(chmod(File(name).c_str(), 0604), 0);
  ProgramResult result = RunWith({"-q", "-t", "T.TXT", "-o", name, "plan.dwg"}, false, HideProc);
  if (result.status == 124) GTEST_SKIP() << "no mount namespace of its own here";
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardError, "");
  EXPECT_NE(ReadFileContent(File(name)), "old\n");
  EXPECT_EQ(StateOf(File(name)).mode, 0604u);
  EXPECT_EQ(Listing(), std::vector<std::string>{kLong + ".csv"});
  RemoveTree(File("w"));
  ASSERT_TRUE(MakeDirectory(File("w")));
  InterruptRounds(true);
}

TEST_F(OutputFileTest, ARunRemovesOnlyTheUnlockedTemporariesKilledRunsLeftInItsFolder) {
  if (TagsiftIsWindowsBuild()) GTEST_SKIP() << "the Windows temporary is deleted on close";
  // What a killed run leaves: a regular file of this user, of a temporary's name, not locked.
  ASSERT_TRUE(WriteFileContent(File("w/.tagsift-0a9f3c"), "left\n"));
  // A live run's temporary stays locked, and nothing else is touched: other shapes of name, a
  // folder, a link.
  ASSERT_TRUE(WriteFileContent(File("w/.tagsift-11aa22"), "live\n"));
  const int live = open(File("w/.tagsift-11aa22").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  const std::vector<std::string> kept = {".tagsift-0A9F3C", ".tagsift-0a9f3", ".tagsift-0a9f3cd",
                                         ".tagsift-0a9f3g", "tagsift-0a9f3c"};
  for (const std::string& name : kept) ASSERT_TRUE(WriteFileContent(File("w/" + name), "x\n"));
  ASSERT_TRUE(MakeDirectory(File("w/.tagsift-dddddd")));
  ASSERT_EQ(symlink("out.csv", File("w/.tagsift-eeeeee").c_str()), 0);
  ProgramResult result = Run({"-q", "-t", "T.TXT", "-o", "w/out.csv", "plan.dwg"});
  close(live);
  EXPECT_EQ(result.status, 0) << result.standardError;
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(),
                  {".tagsift-11aa22", ".tagsift-dddddd", ".tagsift-eeeeee", "out.csv"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(), expected);
}

}  // namespace
