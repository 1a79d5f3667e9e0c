// Whole runs over drawings made by the drawing writer: the lines of every drawing of the run
// in the one extract file, in processing order, and the ends of a run that cannot finish.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "drawing_writer/drawing_writer.h"
#include "run/whole_program_test.h"
#include "support/real_drawings.h"

namespace {

/// The names in the directory `path`.
std::set<std::string> EntryNames(const std::string& path) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

/// Copies the file `from` to `to`, making the folder of `to`; false on failure.
bool CopyFile(const std::string& from, const std::string& to) {
  std::error_code failed;
  std::filesystem::create_directories(std::filesystem::path(to).parent_path(), failed);
  return !failed && std::filesystem::copy_file(from, to, failed) && !failed;
}

/// Lets every user read `path` and everything below it, and enter and run what may be.
void OpenToEveryone(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(path, open);
  for (const auto& entry : fs::recursive_directory_iterator(path)) fs::permissions(entry, open);
}

class ExtractionRunTest : public WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    ASSERT_TRUE(WriteFileContent(File("VALUE.TXT"), "TAG C010000\r\n"));
    ASSERT_TRUE(MakeDirectory(File("WORK")));
  }

  /// A drawing with one insertion whose attribute TAG holds `value`.
  void WriteTaggedDrawing(const std::string& name, const std::string& value) {
    ASSERT_TRUE(WriteDrawingFile(File(name), TaggedDrawing("TAG", value))) << name;
  }
};

TEST_F(ExtractionRunTest, EveryMatchingDrawingWritesIntoOneExtractFileInProcessingOrder) {
  WriteTaggedDrawing("PLAN.DWG", "PLAN");
  WriteTaggedDrawing("WORK/A.DWG", "WORK A");
  WriteTaggedDrawing("WORK/B.DWG", "WORK B");
  ASSERT_TRUE(WriteFileContent(File("WORK/C.DWG"), "not a drawing"));
  WriteTaggedDrawing("WORK/D.DWG", "WORK D");
  ProgramResult result = Run({"plan;work;none;plan", "VALUE.TXT", "CDF", "OUT"});
  EXPECT_EQ(result.status, 0);
  // A drawing of a version the reader does not accept is reported and skipped.
  EXPECT_EQ(result.standardOutput, kTitle + "\nC:WORK\\C.DWG -- Invalid AutoCAD version\n");
  EXPECT_EQ(result.standardError,
            std::string(6, '\r'));  // a carriage return as each drawing starts
  EXPECT_EQ(ReadFileContent(File("OUT.TXT")),
            "'PLAN'\r\n'WORK A'\r\n'WORK B'\r\n'WORK D'\r\n'PLAN'\r\n");
}

// A drawing found but unreadable ends the run with 3 after the lines of the drawings before it;
// one that vanishes between the search and its opening is tested with the vanishing drawing
// (tests/hardening/vanishing_drawing_test.cc).
TEST_F(ExtractionRunTest, DrawingThatCannotBeOpenedEndsTheRunAndEarlierLinesStay) {
  WriteTaggedDrawing("PLAN.DWG", "PLAN");
  WriteTaggedDrawing("WORK/A.DWG", "WORK A");
  WriteTaggedDrawing("WORK/B.DWG", "WORK B");
  WriteTaggedDrawing("WORK/C.DWG", "WORK C");
  // Root reads any file: the run then goes as user nobody. Whatever the umask, the checkout's
  // folder and the temporary folder allow, that user reads the tree, writes in its top, and
  // starts its own copy of the program; the run starts in the tree, so the folders above it
  // need not be open.
  ASSERT_TRUE(CopyFile(TagsiftBinary(), File("BIN/TAGSIFT")));
  OpenToEveryone(scratch.path);
  ASSERT_EQ(chmod(scratch.path.c_str(), 0777), 0);
  ASSERT_EQ(chmod(File("WORK/B.DWG").c_str(), 0), 0);
  const std::vector<std::string> args = {"BIN/TAGSIFT", "plan;work", "VALUE.TXT", "SDF", "OUT"};
  ProgramResult result = RunInChildProcess(scratch.path, [&] {
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(125);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  });
  if (result.status == 125) GTEST_SKIP() << "root privileges cannot be dropped to user nobody";
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.standardOutput, kTitle + "\nError opening file C:WORK\\B.DWG\nERROR(3):  ");
  EXPECT_EQ(result.standardError, "\r\r\r" + ErrorScreen("Can't open input file"));
  EXPECT_EQ(ReadFileContent(File("OUT.TXT")), "PLAN      \r\nWORK A    \r\n");
}

TEST_F(ExtractionRunTest, ExtractFileThatCannotBeWrittenIsNoCompleteRun) {
  WriteTaggedDrawing("PLAN.DWG", "PLAN");
  ASSERT_EQ(symlink("/dev/full", File("OUT.TXT").c_str()), 0);
  ProgramResult result = Run({"plan", "VALUE.TXT", "SDF", "OUT"});
  EXPECT_EQ(result.status, 12);
  EXPECT_EQ(result.standardOutput, kTitle + "\nError writing extract file OUT.TXT\nERROR(12):  ");
  EXPECT_EQ(result.standardError, "\r" + ErrorScreen("Unable to open specified output file"));
}

// The classic line opens its extract file as the shell's > does: the same file, emptied, whatever
// it held before and with any number of jobs (with several, a large file is emptied beside the
// reading, its lines held back meanwhile); a device is written, never cut.
TEST_F(ExtractionRunTest, AnExistingExtractFileIsEmptiedInPlaceWithAnyNumberOfJobs) {
  std::string expected;
  for (int i = 0; i < 60; ++i) {
    const std::string value = "WORK " + std::to_string(100 + i);
    WriteTaggedDrawing("WORK/D" + std::to_string(100 + i) + ".DWG", value);
    expected += value + std::string(10 - value.size(), ' ') + "\r\n";
  }
  const std::string old(std::string(4 << 20, 'O') + "\r\n");  // longer than the new extract
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    setenv("TAGSIFT_JOBS", std::to_string(jobs).c_str(), 1);
    ASSERT_TRUE(WriteFileContent(File("OUT.TXT"), old));
    ASSERT_EQ(chmod(File("OUT.TXT").c_str(), 0640), 0);
    std::remove(File("KEEP.TXT").c_str());
    ASSERT_EQ(link(File("OUT.TXT").c_str(), File("KEEP.TXT").c_str()), 0);
    struct stat before;
    ASSERT_EQ(stat(File("OUT.TXT").c_str(), &before), 0);
    ProgramResult result = Run({"work", "VALUE.TXT", "SDF", "OUT"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, kTitle);
    EXPECT_EQ(ReadFileContent(File("OUT.TXT")), expected);
    EXPECT_EQ(ReadFileContent(File("KEEP.TXT")), expected);  // the same file under both names
    struct stat after;
    ASSERT_EQ(stat(File("OUT.TXT").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640);
    EXPECT_EQ(after.st_nlink, 2);
    if (!TagsiftIsWindowsBuild()) {
      // Through a link to a device: written, not cut (a cut would fail, as the open then).
      ASSERT_EQ(symlink("/dev/null", File("NULL.TXT").c_str()), 0);
      result = Run({"work", "VALUE.TXT", "SDF", "NULL"});
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.standardOutput, kTitle);
      std::remove(File("NULL.TXT").c_str());
    }
  }
  unsetenv("TAGSIFT_JOBS");
}

TEST_F(ExtractionRunTest, ExtractFileThatIsTheTemplateUnderAnySpellingIsNeverCreated) {
  WriteTaggedDrawing("PLAN.DWG", "PLAN");
  const std::string tagTemplate = "TAG C010000\r\n";
  ASSERT_TRUE(WriteFileContent(File("BOMTPL.TXT"), tagTemplate));
  ASSERT_TRUE(WriteFileContent(File("Bill of materials.txt"), tagTemplate));
  ASSERT_EQ(symlink("BOMTPL.TXT", File("LINK.TXT").c_str()), 0);
  const std::set<std::string> before = EntryNames(scratch.path);
  const struct {
    std::string templateName, extractName, shownName;
  } cases[] = {
      {"BOMTPL.TXT", "BOMTPL", "BOMTPL.TXT"},
      {"bomtpl.txt", "bomtpl", "BOMTPL.TXT"},
      {"BOMTPL.TXT", "bomtpl.dat", "BOMTPL.TXT"},
      {"Bill of materials.txt", "billof~1", "BILLOF~1.TXT"},  // the host name's short alias
      {"BOMTPL.TXT", "link", "LINK.TXT"},
  };
  for (const auto& c : cases) {
    ProgramResult result = Run({"plan", c.templateName, "SDF", c.extractName});
    EXPECT_EQ(result.status, 12) << c.extractName;
    EXPECT_EQ(result.standardOutput, kTitle + "ERROR(12):  ") << c.extractName;
    EXPECT_EQ(result.standardError,
              ErrorScreen("Unable to open specified output file", c.shownName))
        << c.extractName;
    EXPECT_EQ(ReadFileContent(File("BOMTPL.TXT")), tagTemplate);
    EXPECT_EQ(ReadFileContent(File("Bill of materials.txt")), tagTemplate);
    EXPECT_EQ(EntryNames(scratch.path), before) << c.extractName;
  }
}

TEST_F(ExtractionRunTest, RealDrawingsFolderGivesItsAttributedInsertionsInDirectoryOrder) {
  struct stat info;
  const std::string folder = RealDrawingsFolder();
  if (stat(folder.c_str(), &info) != 0) GTEST_SKIP() << "no folder " << folder;
  if (!RealDrawingsAreTheSharedCollection())
    GTEST_SKIP() << folder << " is not the shared collection";
  ASSERT_EQ(symlink(folder.c_str(), File("DWG").c_str()), 0);
  ASSERT_TRUE(WriteFileContent(File("ATTR2.TXT"),
                               "BL:DWGNAME C008000\r\nBL:NAME C008000\r\nATTR2 C004000\r\n"));
  ProgramResult result = Run({"dwg", "ATTR2.TXT", "SDF", "OUT"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, kTitle);
  EXPECT_EQ(ReadFileContent(File("OUT.TXT")), "R11ENTS BLOCK2  4   \r\nR26ENTS BLOCK2  4   \r\n");
}

}  // namespace
