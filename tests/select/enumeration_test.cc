// The enumeration hands the drawing pass every ordinary file that matches each specification;
// here the drawing pass only writes the paths it gets, one per line.
#include "select/enumeration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "select/selection_fixture.h"

namespace {

// Adds three empty files to the scratch directory of SelectionTest: PLAN.DWG and SITE.DWG at its
// top and FLOOR1.DWG in WORK. The expected lists below are built from exactly these, so another
// file here changes several tests.
class EnumerationTest : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    ASSERT_TRUE(MakeDirectory(File("WORK")));
    for (const char* file : {"PLAN.DWG", "SITE.DWG", "WORK/FLOOR1.DWG"}) {
      ASSERT_TRUE(WriteFileContent(File(file), "")) << file;
    }
  }
};

TEST_F(EnumerationTest, EachMatchGetsTheDriveAndDirectoryOfItsSpecification) {
  // A specification without a drive gets "C:" in front, and its directory part is carried over to
  // the match: WORK\*.DWG becomes C:WORK\*.DWG and gives C:WORK\FLOOR1.DWG.
  const struct {
    const char* spec;  // completed, as the list keeps it
    const char* currentSpec;
    const char* paths;  // given to the drawing pass
  } cases[] = {
      {"PLAN.DWG", "C:PLAN.DWG", "C:PLAN.DWG\n"},
      {"WORK\\*.DWG", "C:WORK\\*.DWG", "C:WORK\\FLOOR1.DWG\n"},
      {"A:\\*.BAK", "A:\\*.BAK", ""},  // drive A: holds nothing
      {"C:.\\*.DWG", "C:.\\*.DWG", "C:.\\PLAN.DWG\nC:.\\SITE.DWG\n"},
      {"NONE.DWG", "C:NONE.DWG", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    // The enumeration prints its paths first and currentSpec is printed after it returns, so one
    // comparison of the output checks both. A specification without a match still sets currentSpec
    // and ends with status 0.
    ProgramResult result = RunInChildProcess(scratch.path, [&] {
      RecordedDrawings recorded;
      EnumerateSpec(c.spec, &recorded.enumeration);
      printf("currentSpec %s\n", recorded.enumeration.currentSpec);
    });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, std::string(c.paths) + "currentSpec " + c.currentSpec + "\n");
    EXPECT_EQ(result.standardError, "");
  }
}

TEST_F(EnumerationTest, SpecificationsInListOrderEachFileEveryTimeItMatches) {
  // "none" becomes NONE.DWG and adds no line; "work" is a directory and stands for WORK\*.DWG.
  // PLAN.DWG comes three times, twice by name and once through "*", because matches are not
  // merged.
  ProgramResult result = ParseAndEnumerate("site;none;work;plan;*;plan");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput,
            "C:SITE.DWG\n"
            "C:WORK\\FLOOR1.DWG\n"
            "C:PLAN.DWG\n"
            "C:PLAN.DWG\nC:SITE.DWG\n"
            "C:PLAN.DWG\n");
  EXPECT_EQ(result.standardError, "");
}

TEST_F(EnumerationTest, WildcardFindsOnlyOrdinaryFilesOfItsOwnDirectory) {
  // SUB.DWG, PIPE.DWG, LOOP.DWG (a link to itself) and UP.DWG (a link to the parent directory)
  // match by name but are not ordinary files. DEEP.DWG would show up only if the search went down
  // into SUB.DWG.
  ASSERT_TRUE(MakeDirectory(File("WORK/SUB.DWG")));
  ASSERT_TRUE(WriteFileContent(File("WORK/SUB.DWG/DEEP.DWG"), ""));
  ASSERT_TRUE(WriteFileContent(File("WORK/.HIDDEN.DWG"), ""));
  ASSERT_TRUE(WriteFileContent(File("WORK/b.dwg"), ""));
  ASSERT_TRUE(WriteFileContent(File("WORK/A.DWG"), ""));
  ASSERT_TRUE(WriteFileContent(File("WORK/NOTES.TXT"), ""));
  ASSERT_TRUE(WriteFileContent(File("WORK/OLD.BAK"), ""));
  ASSERT_TRUE(MakePosixFifo(File("WORK/PIPE.DWG")));
  ASSERT_TRUE(MakePosixSymbolicLink("LOOP.DWG", File("WORK/LOOP.DWG")));
  ASSERT_TRUE(MakePosixSymbolicLink("..", File("WORK/UP.DWG")));
  ProgramResult result = ParseAndEnumerate("work");
  EXPECT_EQ(result.status, 0);
  // b.dwg is given in capitals and sorted that way, between A.DWG and the FLOOR1.DWG from SetUp.
  EXPECT_EQ(result.standardOutput, "C:WORK\\A.DWG\nC:WORK\\B.DWG\nC:WORK\\FLOOR1.DWG\n");
  EXPECT_EQ(result.standardError, "");
}

}  // namespace
