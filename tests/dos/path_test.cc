/*
 * Tests the path functions as plain text work, without touching a disk. DosSplitPath leaves the
 * colon with the drive, the separators with the dir and the dot with the ext, so DosMergePath can
 * join the parts back into the same path. Both cut what is too long instead of failing, and the
 * tables pin down where.
 */
#include "dos/path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SplitCase {
  std::string path;
  std::string drive, dir, name, ext;
};

TEST(DosSplitPath, CutsThePathIntoItsFourParts) {
  // 1 + 63 + 1 = 65 characters, the longest dir kept whole; dir66 has one more and loses its
  // closing separator.
  const std::string dir65 = "\\" + std::string(63, 'D') + "\\";
  const std::string dir66 = "\\" + std::string(64, 'D') + "\\";
  // A last component of "." or ".." belongs to the dir, but "..." splits at its last dot. With 75
  // leading blanks, "PLAN." takes characters 76 to 80, so the ext is a lone dot.
  const SplitCase cases[] = {
      {"PLAN.DWG", "", "", "PLAN", ".DWG"},
      {"C:\\WORK\\PLAN.DWG", "C:", "\\WORK\\", "PLAN", ".DWG"},
      {"c:work/plan.dwg", "c:", "work/", "plan", ".dwg"},
      {"\\A/B\\C.D", "", "\\A/B\\", "C", ".D"},
      {"C:", "C:", "", "", ""},
      {"C:..", "C:", "..", "", ""},
      {"\\WORK\\.", "", "\\WORK\\.", "", ""},
      {"WORK\\..", "", "WORK\\..", "", ""},
      {"WORK\\", "", "WORK\\", "", ""},
      {"...", "", "", "..", "."},
      {"A.B.C", "", "", "A.B", ".C"},
      {".DWG", "", "", "", ".DWG"},
      {"DIR.EXT\\FILE", "", "DIR.EXT\\", "FILE", ""},
      {"X:Y:Z", "X:", "", "Y:Z", ""},
      {"   PLAN", "", "", "PLAN", ""},
      {"", "", "", "", ""},
      // Each part at its limit, and one character over it.
      {"ABCDEFGH.DWG", "", "", "ABCDEFGH", ".DWG"},
      {"ABCDEFGHI.DWG", "", "", "ABCDEFGH", ".DWG"},
      {"A.BCD", "", "", "A", ".BCD"},
      {"A.BCDE", "", "", "A", ".BCD"},
      {dir65 + "F.X", "", dir65, "F", ".X"},
      {dir66 + "F.X", "", dir66.substr(0, 65), "F", ".X"},
      // Only the first 80 characters count, leading blanks among them.
      {"\\" + std::string(70, 'D') + "\\ABCDEFGH.DWG", "",
       ("\\" + std::string(70, 'D')).substr(0, 65), "ABCDEFGH", ""},
      {std::string(75, ' ') + "PLAN.DWG", "", "", "PLAN", "."},
      {std::string(5000, 'A'), "", "", "AAAAAAAA", ""},
  };
  for (const SplitCase& c : cases) {
    DosPathParts parts;
    DosSplitPath(c.path.c_str(), &parts);
    EXPECT_EQ(parts.drive, c.drive) << c.path;
    EXPECT_EQ(parts.dir, c.dir) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.ext, c.ext) << c.path;
  }
}

struct MergeCase {
  std::string drive, dir, name, ext;
  std::string path;
};

TEST(DosMergePath, JoinsThePartsWithSeparatorAndDot) {
  const std::string dir65 = "\\" + std::string(63, 'D') + "\\";
  const std::string dir65Open = "\\" + std::string(64, 'D');
  // A separator is added only after a dir that is not empty and lacks one, and a dot only before
  // such an ext. With dir65Open that makes 2 + 65 + 1 + 8 + 4 = 80 characters, so the final G is
  // lost.
  const MergeCase cases[] = {
      {"C:", "\\WORK", "PLAN", "DWG", "C:\\WORK\\PLAN.DWG"},
      {"", "WORK\\", "PLAN", ".DWG", "WORK\\PLAN.DWG"},
      {"", "WORK/", "PLAN", ".DWG", "WORK/PLAN.DWG"},
      {"", "", "*", ".DWG", "*.DWG"},
      {"C:", "", "", "", "C:"},
      {"C:", ".", "", "", "C:.\\"},
      {"", "", "OUT", "", "OUT"},
      {"c", "", "OUT", ".TXT", "c:OUT.TXT"},
      // 79 characters fit; the 80th is cut.
      {"C:", dir65, "ABCDEFGH", ".DWG", "C:" + dir65 + "ABCDEFGH.DWG"},
      {"C:", dir65Open, "ABCDEFGH", ".DWG", "C:" + dir65Open + "\\ABCDEFGH.DW"},
      {"C:", std::string(200, 'D'), "N", ".E", "C:" + std::string(77, 'D')},
  };
  for (const MergeCase& c : cases) {
    char path[kDosPathSize];
    DosMergePath(path, c.drive.c_str(), c.dir.c_str(), c.name.c_str(), c.ext.c_str());
    EXPECT_EQ(path, c.path) << c.drive << "|" << c.dir << "|" << c.name << "|" << c.ext;
  }
}

TEST(DosMergePath, RebuildsWhatSplitTookApart) {
  // The dir parts here are empty or end in a separator; a dir of "." would come back with one
  // added.
  for (const char* path : {"C:\\WORK\\PLAN.DWG", "WORK/SUB/X.BAK", "C:..\\A", "*.DWG"}) {
    DosPathParts parts;
    DosSplitPath(path, &parts);
    char merged[kDosPathSize];
    DosMergePath(merged, parts.drive, parts.dir, parts.name, parts.ext);
    EXPECT_STREQ(merged, path);
  }
}

TEST(DosUpperCase, ChangesOnlyTheLettersAToZ) {
  // An array, since the text is changed in place. '{' directly follows 'z' in ASCII and tests the
  // end of the range; the bytes above 0x7f must stay as they are.
  char text[] = "plan_1.dwg {x} \xe4\xfc Z";
  DosUpperCase(text);
  EXPECT_STREQ(text, "PLAN_1.DWG {X} \xe4\xfc Z");
}

}  // namespace
