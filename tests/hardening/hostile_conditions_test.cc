// The modern command line under hostile and unusual conditions, through the built binary: a
// drawing deeper than one path can name, an entry the host cannot examine, names and values
// made to fool a terminal or a spreadsheet. Each case is one fault, with the output, the report
// and the status it must give.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing_writer/drawing_writer.h"
#include "extract/drawing_engine.h"
#include "run/whole_program_test.h"
#include "template/template.h"

namespace {

class HostileConditionsTest : public WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    ASSERT_TRUE(WriteFileContent(File("T.TXT"), "BL:DWGNAME C020000\r\nTAG C020000\r\n"));
  }

 public:
  using WholeProgramTest::File;
  void Folder(const std::string& name) { ASSERT_TRUE(MakeDirectory(File(name))); }
  void Tagged(const std::string& name, const std::string& value) {
    ASSERT_TRUE(WriteDrawingFile(File(name), TaggedDrawing("TAG", value))) << name;
  }
};

/// Makes `levels` folders of 200-byte names below `top`, each relative to the one above, and
/// writes `drawing` into the last as `name`: its path is longer than PATH_MAX.
void WriteDeepDrawing(const std::string& top, int levels, const std::string& name,
                      const Drawing& drawing) {
  int folder = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  for (int level = 0; level < levels; ++level) {
    const std::string below = std::string(199, static_cast<char>('a' + level % 26)) + "/";
    const std::string next = below.substr(0, below.size() - 1);
    ASSERT_EQ(mkdirat(folder, next.c_str(), 0755), 0);
    const int opened = openat(folder, next.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(folder);
    ASSERT_GE(opened, 0);
    folder = opened;
  }
  const Bytes bytes = BuildDrawing(drawing);
  const int file = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  close(folder);
  ASSERT_GE(file, 0);
  EXPECT_EQ(write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(file);
}

/// Writes a drawing of `jumps` jump records, each to one byte behind its end (the byte between
/// is never read), and then an insertion whose attribute TAG holds `value`: a walk that notes
/// each stretch it met apart needs a node per jump.
void WriteJumpingDrawing(const std::string& path, int jumps, const std::string& value) {
  Drawing drawing;
  AddBlockRecord(&drawing, "PART");
  AddLayerRecord(&drawing, "0");
  DrawingFileWriter writer;
  ASSERT_TRUE(BeginDrawingFile(&writer, path, drawing));
  for (int jump = 0; jump < jumps; ++jump) {
    const int64_t position = writer.written + static_cast<int64_t>(writer.pending.size());
    const uint32_t address = static_cast<uint32_t>(position + 9);
    // The jump record: type byte 18, flags, length 8, the address in the next four bytes.
    WriterEntity record;
    record.type = 13;
    record.typeByte = 18;
    record.entityFlags = 0;
    record.layerIndex = static_cast<int16_t>(address & 0xFFFF);
    record.optionFlags = static_cast<uint16_t>(address >> 16);
    AppendDrawingEntity(&writer, record);
    writer.pending.push_back(0);
  }
  AppendDrawingEntity(&writer, MakeInsert(drawing.version, 0, 1.0, 2.0, true));
  AppendDrawingEntity(&writer, MakeAttrib(drawing.version, "TAG", value));
  AppendDrawingEntity(&writer, MakeSeqend());
  ASSERT_TRUE(FinishDrawingFile(&writer));
}

// Whether the tests run under a sanitizer, whose runtime reserves more address space than any
// limit on it leaves; the address sanitizer's build checks types with the undefined behaviour
// sanitizer too, which opens a pipe of its own in the middle of a check.
#if defined(__SANITIZE_ADDRESS__)
#define TAGSIFT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAGSIFT_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define TAGSIFT_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TAGSIFT_TEST_TSAN 1
#endif
#endif
#ifdef TAGSIFT_TEST_ASAN
constexpr bool kAddressSanitized = true;
#else
constexpr bool kAddressSanitized = false;
#endif
#ifdef TAGSIFT_TEST_TSAN
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = kAddressSanitized;
#endif

struct HostileCase {
  const char* fault;
  bool posixOnly;  // needs what Wine does not show: paths past PATH_MAX, control characters,
                   // limits set with setrlimit
  std::function<void(HostileConditionsTest*)> make;
  std::vector<std::string> arguments;
  int status;
  std::string standardOutput;
  std::string standardError;
  rlim_t fileLimit = 0;    // RLIMIT_NOFILE of the run, when not 0
  rlim_t memoryLimit = 0;  // RLIMIT_AS of the run, when not 0
};

/// Runs tagsift with the case's arguments, under its limits.
ProgramResult RunUnderLimits(const HostileCase& c, const std::string& workingDir) {
  if (c.fileLimit == 0 && c.memoryLimit == 0) return RunTagsiftBinary(c.arguments, workingDir);
  std::vector<std::string> command = TagsiftCommand();
  command.insert(command.end(), c.arguments.begin(), c.arguments.end());
  return RunInChildProcess(workingDir, [&] {
    const rlimit files = {c.fileLimit, c.fileLimit};
    if (c.fileLimit != 0 && setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(125);
    const rlimit memory = {c.memoryLimit, c.memoryLimit};
    if (c.memoryLimit != 0 && setrlimit(RLIMIT_AS, &memory) != 0) _exit(125);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  });
}

/// An archive of `count` drawings, each with its name as its value, and the csv it gives.
std::string ManyDrawings(HostileConditionsTest* test, const std::string& folder, int count) {
  test->Folder(folder);
  std::string csv = std::string("BL:DWGNAME,TAG\r\n");
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "d%04d", i);
    test->Tagged(folder + "/" + name + ".dwg", name);
    csv += std::string(name) + "," + name + "\r\n";
  }
  return csv;
}

TEST_F(HostileConditionsTest, EachFaultGivesItsOutputReportAndStatus) {
  std::string manyCsv;
  const HostileCase cases[] = {
      {"more jobs than free file handles read every drawing",
       true,
       [&](HostileConditionsTest* test) { manyCsv = ManyDrawings(test, "many", 300); },
       {"-q", "-j", "256", "-t", "T.TXT", "many"},
       0,
       "",  // manyCsv, once made
       "",
       24},
      {"a drawing of a million jumps reads in little memory, beside others at once",
       true,
       [](HostileConditionsTest* test) {
         test->Folder("jumps");
         for (const char* name : {"a", "b", "c", "d"}) {
           WriteJumpingDrawing(test->File(std::string("jumps/") + name + ".dwg"), 1500000, name);
         }
       },
       {"-q", "-j", "4", "-t", "T.TXT", "jumps"},
       0,
       "BL:DWGNAME,TAG\r\na,a\r\nb,b\r\nc,c\r\nd,d\r\n",
       "",
       0,
       rlim_t{448} << 20},
      {"a drawing whose path passes PATH_MAX is read",
       true,
       [](HostileConditionsTest* test) {
         test->Folder("deep");
         test->Tagged("deep/top.dwg", "TOP");
         WriteDeepDrawing(test->File("deep"), PATH_MAX / 200 + 2, "bottom.dwg",
                          TaggedDrawing("TAG", "BOTTOM"));
       },
       {"-q", "-t", "T.TXT", "deep"},
       0,
       "BL:DWGNAME,TAG\r\nbottom,BOTTOM\r\ntop,TOP\r\n",
       ""},
      {"an entry the host cannot examine is reported",
       true,
       [](HostileConditionsTest* test) {
         test->Folder("links");
         test->Tagged("links/a.dwg", "A");
         ASSERT_TRUE(MakePosixSymbolicLink("loop.dwg", test->File("links/loop.dwg")));
       },
       {"-q", "-t", "T.TXT", "links"},
       1,
       "BL:DWGNAME,TAG\r\na,A\r\n",
       "tagsift: warning: cannot examine links/loop.dwg: Too many levels of symbolic links\n"},
      {"control characters of a name are escaped on the error stream, kept in the extract",
       true,
       [](HostileConditionsTest* test) {
         test->Folder("names");
         test->Tagged("names/\x1b]0;owned\x07.dwg", "X");
         Drawing other = TaggedDrawing("TAG", "Y");
         other.versionString = "AC1015";
         ASSERT_TRUE(WriteDrawingFile(test->File("names/\x1b[2J.dwg"), other));
       },
       {"-q", "-t", "T.TXT", "names"},
       1,
       "BL:DWGNAME,TAG\r\n\x1b]0;owned\x07,X\r\n",
       "tagsift: names/\\x1b[2J.dwg: a drawing of version AC1015: later version, not read; "
       "skipped\n"},
      {"--escape-formulas puts an apostrophe before a text a spreadsheet would run",
       false,
       [](HostileConditionsTest* test) {
         Drawing drawing;
         AddBlockRecord(&drawing, "PART");
         AddLayerRecord(&drawing, "0");
         for (const char* value : {"=1+2", "+A1", "-5", "@SUM(A1)", "\tx", "\rx", "plain", "a=b"}) {
           AddInsert(&drawing, 0, 1.0, 2.0, true);
           AddAttrib(&drawing, "TAG", value);
           AddAttrib(&drawing, "NUM", "-5");
           AddSeqend(&drawing);
         }
         ASSERT_TRUE(WriteDrawingFile(test->File("=cmd.dwg"), drawing));
         ASSERT_TRUE(WriteFileContent(test->File("F.TXT"),
                                      "BL:DWGNAME C020000\r\nTAG C020000\r\nNUM N008001\r\n"));
       },
       {"-q", "--escape-formulas", "-t", "F.TXT", "=cmd.dwg"},
       0,
       "BL:DWGNAME,TAG,NUM\r\n'=cmd,'=1+2,-5.0\r\n'=cmd,'+A1,-5.0\r\n'=cmd,'-5,-5.0\r\n"
       "'=cmd,'@SUM(A1),-5.0\r\n'=cmd,'\tx,-5.0\r\n'=cmd,\"'\rx\",-5.0\r\n"
       "'=cmd,plain,-5.0\r\n'=cmd,a=b,-5.0\r\n",
       ""},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.fault);
    if (c.posixOnly && TagsiftIsWindowsBuild()) continue;
    if (c.memoryLimit != 0 && kSanitized) continue;
    c.make(this);
    const ProgramResult result = RunUnderLimits(c, scratch.path);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.standardOutput, c.standardOutput.empty() ? manyCsv : c.standardOutput);
    EXPECT_EQ(result.standardError, c.standardError);
  }
}

/// The descriptors the process has open now (less the one that lists them).
rlim_t OpenDescriptors() {
  rlim_t count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count > 0 ? count - 1 : 0;
}

// Past the run's own cap on the jobs (a file handle taken by something else meanwhile): with
// room for two open files, eight workers read every drawing, each that finds no handle free
// waiting for another drawing to be read. In the test's own process, with its own engine.
TEST_F(HostileConditionsTest, ADrawingThatFindsNoFileHandleWaitsForAnotherToBeRead) {
  if (kAddressSanitized) {
    GTEST_SKIP() << "a sanitizer's checks open pipes of their own, which two free handles do not "
                    "leave room for";
  }
  constexpr int kDrawings = 64;
  for (int i = 0; i < kDrawings; ++i) {
    ASSERT_TRUE(WriteDrawingFile(File("d" + std::to_string(i) + ".dwg"),
                                 TaggedDrawing("TAG", std::to_string(i))));
  }
  const ProgramResult result = RunInChildProcess(scratch.path, [] {
    LineTemplate lineTemplate;
    CoreStatus failure;
    if (ReadTemplate("TAGS.TXT", &lineTemplate, &failure) != 0) _exit(3);
    rlimit files;
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) _exit(4);
    const rlimit before = files;
    files.rlim_cur = OpenDescriptors() + 2;
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(5);
    DrawingEngine engine;
    if (!StartDrawingEngine(&engine, 8)) _exit(6);
    int read = 0, unopened = 0;
    auto take = [&](bool wait) {
      CommittedItem item;
      if (!NextCommitted(&engine, &item, wait)) return false;
      if (item.kind == CommittedKind::kDrawing) {
        if (item.outcome == DrawingOutcome::kRead) ++read;
        if (item.outcome == DrawingOutcome::kCannotOpen) ++unopened;
      }
      if (item.drawing != nullptr) item.drawing->extractBytes.clear();
      DoneWithCommitted(&engine);
      return true;
    };
    for (int i = 0; i < kDrawings; ++i) {
      while (EngineFull(&engine)) take(true);
      std::unique_ptr<DrawingContext> drawing = TakeDrawingContext(&engine);
      drawing->drawingPath = "d" + std::to_string(i) + ".dwg";
      drawing->lineTemplate = &lineTemplate;
      drawing->openAsHostPath = true;
      SubmitDrawing(&engine, std::move(drawing));
    }
    while (take(true)) {
    }
    StopDrawingEngine(&engine);
    // The limit as it was, for what the process does at its exit (a sanitizer's leak check).
    setrlimit(RLIMIT_NOFILE, &before);
    std::printf("%d read, %d not opened\n", read, unopened);
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, std::to_string(kDrawings) + " read, 0 not opened\n");
}

}  // namespace
