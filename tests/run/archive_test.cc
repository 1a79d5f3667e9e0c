// A whole run over an archive as a Linux user keeps one: long names with spaces, lower and
// mixed case, nested folders, hidden entries, a FIFO and a link loop, searched with the
// subdirectory mark. The extract file shows which drawings were processed, in which order, and
// the short alias each was seen under.
#include <sys/stat.h>
#include <unistd.h>

#include "drawing_writer/drawing_writer.h"
#include "run/whole_program_test.h"

namespace {

class ArchiveTest : public WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    ASSERT_TRUE(WriteFileContent(File("NAMES.TXT"), "BL:DWGNAME C008000\r\nTAG C040000\r\n"));
  }

  /// Makes each directory of `path` below the scratch directory that does not exist yet.
  void MakeDirectories(const std::string& path) {
    for (size_t slash = path.find('/');; slash = path.find('/', slash + 1)) {
      std::string dir = path.substr(0, slash);
      if (!PathExists(File(dir))) {
        ASSERT_TRUE(MakeDirectory(File(dir))) << dir;
      }
      if (slash == std::string::npos) return;
    }
  }

  /// A drawing with one insertion whose attribute TAG holds `value`.
  void WriteTaggedDrawing(const std::string& name, const std::string& value) {
    ASSERT_TRUE(WriteDrawingFile(File(name), TaggedDrawing("TAG", value))) << name;
  }
};

TEST_F(ArchiveTest, NestedArchiveWithLongNamesIsExtractedWholeUnderShortAliases) {
  // 65 characters of directory part below C:, the most a DOS path holds.
  const std::string deep = "ARCHIVE/Projects 1990s/Building A/Level001/Level002/Level003/Level004";
  for (const std::string& dir : {std::string("ARCHIVE/.git"), std::string("ARCHIVE/Floor plans"),
                                 deep + "/ab/Z", deep + "/ab/Long name.dir", deep + "/Abc"}) {
    MakeDirectories(dir);
  }
  WriteTaggedDrawing("ARCHIVE/Top.dwg", "Top");
  WriteTaggedDrawing("ARCHIVE/Zeta.DWG", "Zeta");
  WriteTaggedDrawing("ARCHIVE/.Hidden.dwg", "hidden file");
  WriteTaggedDrawing("ARCHIVE/.git/HEAD.DWG", "hidden directory");
  ASSERT_TRUE(WriteFileContent(File("ARCHIVE/notes.txt"), "not a drawing"));
  // Aliases are numbered in host-name order, where upper case comes first.
  WriteTaggedDrawing("ARCHIVE/Floor plans/floor PLAN 1.Dwg", "Floor plans/floor PLAN 1");
  WriteTaggedDrawing("ARCHIVE/Floor plans/Floor plan 2.dwg", "Floor plans/Floor plan 2");
  WriteTaggedDrawing("ARCHIVE/Floor plans/Floor plan 3.dwg", "Floor plans/Floor plan 3");
  // A Windows file system has no FIFOs (Wine would show this one as a file that cannot be opened).
  if (!TagsiftIsWindowsBuild()) {
    ASSERT_EQ(mkfifo(File("ARCHIVE/Floor plans/pipe.dwg").c_str(), 0644), 0);
  }
  ASSERT_EQ(symlink("..", File("ARCHIVE/Floor plans/Loop").c_str()), 0);
  WriteTaggedDrawing(deep + "/ab/x.dwg", "deepest");
  WriteTaggedDrawing(deep + "/ab/Z/z.dwg", "too deep");
  WriteTaggedDrawing(deep + "/Abc/y.dwg", "too deep");

  ProgramResult result = Run({"ARCHIVE\\**\\*.DWG", "NAMES.TXT", "CDF", "OUT"});
  EXPECT_EQ(result.status, 0);
  const std::string deepDos =
      "C:ARCHIVE\\PROJEC~1\\BUILDI~1\\LEVEL001\\LEVEL002\\LEVEL003\\LEVEL004\\";
  const std::string skipped = " -- Path too long, directory skipped\n";
  // The first report is cut at 79 characters; no report is cut into another name.
  const std::string reports = "\n" + deepDos + "AB\\LONGNA~1.DIR" + skipped + "\n" + deepDos +
                              "AB\\Z\\" + skipped + "\n" + deepDos + "ABC\\" + skipped;
  EXPECT_EQ(result.standardOutput, kTitle + reports);
  EXPECT_EQ(result.standardError, std::string(6, '\r'));  // one for each drawing processed
  EXPECT_EQ(ReadFileContent(File("OUT.TXT")),
            "'TOP','Top'\r\n"
            "'ZETA','Zeta'\r\n"
            "'FLOORP~1','Floor plans/Floor plan 2'\r\n"
            "'FLOORP~2','Floor plans/Floor plan 3'\r\n"
            "'FLOORP~3','Floor plans/floor PLAN 1'\r\n"
            "'X','deepest'\r\n");
}

// TAGSIFT_DRIVE_C presents a folder as drive C:: paths from the root start there, and the
// directory rules of the root hold there (a directory directly under it is no error, one further
// down is).
TEST_F(ArchiveTest, AFolderPresentedAsDriveCHoldsThePathsFromTheRoot) {
  MakeDirectories("ARCHIVE/PLANS/OLD.DWG");
  MakeDirectories("ARCHIVE/WORK.DWG");
  WriteTaggedDrawing("ARCHIVE/Top.dwg", "Top");
  WriteTaggedDrawing("ARCHIVE/PLANS/Floor.dwg", "Floor");
  WriteTaggedDrawing("Top.dwg", "outside the drive");
  ASSERT_EQ(0, setenv("TAGSIFT_DRIVE_C", "ARCHIVE", 1));
  ProgramResult accepted = Run({"\\TOP;C:\\WORK;\\..\\PLANS\\FLOOR", "NAMES.TXT", "SDF", "OUT"});
  ProgramResult rejected = Run({"\\TOP;\\PLANS\\OLD", "NAMES.TXT", "SDF", "OUT"});
  unsetenv("TAGSIFT_DRIVE_C");
  EXPECT_EQ(accepted.status, 0);
  EXPECT_EQ(accepted.standardOutput, kTitle);
  EXPECT_EQ(ReadFileContent(File("OUT.TXT")),
            "TOP     Top                                     \r\n"
            "FLOOR   Floor                                   \r\n");
  EXPECT_EQ(rejected.status, 7);
  EXPECT_EQ(rejected.standardError,
            ErrorScreen("Specified filespec is a directory", "\\PLANS\\OLD.DWG"));
}

}  // namespace
