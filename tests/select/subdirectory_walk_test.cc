// The subdirectory search: a specification with the "**" mark is enumerated in its own
// directory and then in every directory below it, depth first; here the drawing pass only
// writes the paths it gets, one per line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "select/selection_fixture.h"

namespace {

class SubdirectoryWalkTest : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    for (const char* dir : {"ARCHIVE", "ARCHIVE/Floor plans", "ARCHIVE/Floor plans/.drafts",
                            "ARCHIVE/Floor plans/Old", "ARCHIVE/Floor plans/Old/2019.dwg",
                            "ARCHIVE/b", "ARCHIVE/b/c"}) {
      ASSERT_TRUE(MakeDirectory(File(dir))) << dir;
    }
    for (const char* file :
         {"ARCHIVE/Top.dwg", "ARCHIVE/Zeta.DWG", "ARCHIVE/notes.txt", "ARCHIVE/Old.bak",
          "ARCHIVE/Floor plans/Level 1.dwg", "ARCHIVE/Floor plans/Level 2.dwg",
          "ARCHIVE/Floor plans/.H.DWG", "ARCHIVE/Floor plans/.drafts/H.DWG",
          "ARCHIVE/Floor plans/Old/Site plan.dwg", "ARCHIVE/Floor plans/Old/2019.dwg/Old Site.dwg",
          "ARCHIVE/b/c/d.DWG"}) {
      ASSERT_TRUE(WriteFileContent(File(file), "")) << file;
    }
    ASSERT_TRUE(MakePosixFifo(File("ARCHIVE/b/pipe.dwg")));
    ASSERT_TRUE(MakePosixSymbolicLink("..", File("ARCHIVE/b/Up")));
    ASSERT_TRUE(MakePosixSymbolicLink(".", File("ARCHIVE/b/Self")));
  }
};

TEST_F(SubdirectoryWalkTest, OwnDirectoryFirstThenEachSubdirectoryFollowedByItsOwn) {
  const std::string wholeArchive =
      "C:ARCHIVE\\TOP.DWG\n"
      "C:ARCHIVE\\ZETA.DWG\n"
      "C:ARCHIVE\\B\\C\\D.DWG\n"  // B holds a FIFO and two links back up the walk's path
      "C:ARCHIVE\\FLOORP~1\\LEVEL1~1.DWG\n"
      "C:ARCHIVE\\FLOORP~1\\LEVEL2~1.DWG\n"
      // A directory named like a drawing is walked, and does not hide its neighbours.
      "C:ARCHIVE\\FLOORP~1\\OLD\\SITEPL~1.DWG\n"
      "C:ARCHIVE\\FLOORP~1\\OLD\\2019.DWG\\OLDSIT~1.DWG\n";
  const struct {
    const char* argument;
    std::string paths;
  } cases[] = {
      {"archive\\**\\*.dwg", wholeArchive},
      {"archive\\**\\", wholeArchive},
      {"archive\\**\\d", "C:ARCHIVE\\B\\C\\D.DWG\n"},
      {"archive\\**\\*.bak", "C:ARCHIVE\\OLD.BAK\n"},
      {"**\\d", "C:ARCHIVE\\B\\C\\D.DWG\n"},
      {"archive\\floorp~1\\**\\;archive\\b\\c\\**\\",
       "C:ARCHIVE\\FLOORP~1\\LEVEL1~1.DWG\nC:ARCHIVE\\FLOORP~1\\LEVEL2~1.DWG\n"
       "C:ARCHIVE\\FLOORP~1\\OLD\\SITEPL~1.DWG\nC:ARCHIVE\\FLOORP~1\\OLD\\2019.DWG\\OLDSIT~1.DWG\n"
       "C:ARCHIVE\\B\\C\\D.DWG\n"},
      // The mark belongs to its own specification only.
      {"archive\\b\\c\\**\\;archive",
       "C:ARCHIVE\\B\\C\\D.DWG\nC:ARCHIVE\\TOP.DWG\nC:ARCHIVE\\ZETA.DWG\n"},
      // "**" as a name is a wildcard, not the mark.
      {"archive\\**;archive\\b", "C:ARCHIVE\\TOP.DWG\nC:ARCHIVE\\ZETA.DWG\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    ProgramResult result = ParseAndEnumerate(c.argument);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, c.paths);
    EXPECT_EQ(result.standardError, "");
  }
}

}  // namespace
