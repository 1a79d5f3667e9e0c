// The DOS rules on a host held in memory: names, their order, wildcards, short aliases and
// drives, without a disk.
#include "host/memory_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dos/directory_identity.h"
#include "dos/find.h"
#include "dos/host_path.h"

namespace {

using Names = std::vector<std::string>;

/// Every match of a search, as "NAME" for files and "NAME/" for directories.
Names FindAll(const std::string& pattern, int selection) {
  Names names;
  DosFindData find;
  for (bool found = DosFindFirst(pattern.c_str(), selection, &find); found;
       found = DosFindNext(&find)) {
    names.push_back(std::string(find.name) + ((find.attributes & kDosAttrDirectory) ? "/" : ""));
  }
  return names;
}

/// The host path `dosPath` resolves to; "" when it resolves to none.
std::string Resolved(const std::string& dosPath) {
  std::string host;
  return ResolveDosPath(dosPath.c_str(), &host) ? host : "";
}

/// The DOS rules see `host` for the length of the test.
struct MemoryHostTest : ::testing::Test {
  MemoryHost host;
  void SetUp() override { UseHost(&host); }
  void TearDown() override { UseHost(nullptr); }
};

/// A folder with every kind of entry the search must deliver or pass over, added out of name
/// order: the order delivered is the rules' own, not the host's.
struct SearchTest : MemoryHostTest {
  void SetUp() override {
    MemoryHostTest::SetUp();
    host.AddFile("/DATA/site.dwg");
    host.AddFolder("/DATA/WORK");
    host.AddFile("/DATA/PLAN.DWG");
    host.AddFile("/DATA/.hidden.dwg");
    host.AddFile("/DATA/Mixed.Dwg");
    host.AddFolder("/DATA/sub.dwg");
    host.AddFile("/DATA/README");
    host.AddOther("/DATA/PIPE.DWG");
    host.AddFolder("/DATA/.git");
    host.AddFile("/DATA/WORK/FLOOR1.DWG");
    host.AddFile("/DATA/PLAN2.DWG");
  }
};

TEST_F(SearchTest, NamesComeInOrderAndWildcardsMatchEightDotThree) {
  struct Case {
    std::string pattern;
    int selection;
    Names expected;
  };
  const Case cases[] = {
      {"C:\\DATA\\*.DWG", 0, {"MIXED.DWG", "PLAN.DWG", "PLAN2.DWG", "SITE.DWG"}},
      {"C:\\DATA\\*.*", 0, {"MIXED.DWG", "PLAN.DWG", "PLAN2.DWG", "README", "SITE.DWG"}},
      {"C:\\DATA\\*.*",
       kDosAttrDirectory,
       {"./", "../", "MIXED.DWG", "PLAN.DWG", "PLAN2.DWG", "README", "SITE.DWG", "SUB.DWG/",
        "WORK/"}},
      {"C:\\DATA\\*", 0, {"README"}},
      {"C:\\DATA\\PLAN?.DWG", 0, {"PLAN.DWG", "PLAN2.DWG"}},
      {"C:\\DATA\\?LAN.DWG", 0, {"PLAN.DWG"}},
      {"C:\\DATA\\*.DW?", 0, {"MIXED.DWG", "PLAN.DWG", "PLAN2.DWG", "SITE.DWG"}},
      {"C:\\DATA\\S*.*", kDosAttrDirectory, {"SITE.DWG", "SUB.DWG/"}},
      {"c:/data/p*.dwg", 0, {"PLAN.DWG", "PLAN2.DWG"}},
      {"C:\\DATA\\WORK", kDosAttrDirectory, {"WORK/"}},
      {"C:\\DATA\\WORK", 0, {}},
      {"C:\\DATA\\mixed.dwg", 0, {"MIXED.DWG"}},
      {"C:\\DATA\\work\\floor1.dwg", 0, {"FLOOR1.DWG"}},
      {"C:\\DATA\\WORK\\..\\PLAN.DWG", 0, {"PLAN.DWG"}},
      {"C:\\DATA\\..", kDosAttrDirectory, {"../"}},
      {"C:\\DATA\\PIPE.DWG", kDosAttrDirectory, {}},
      {"C:\\DATA\\.hidden.dwg", kDosAttrDirectory, {}},
      {"C:\\DATA\\MISSING\\*.DWG", 0, {}},
      {"C:\\DATA\\*.BAK", 0, {}},
      {"C:\\*.*", kDosAttrDirectory, {"DATA/"}},    // the root has no "." and ".."
      {"C:\\..\\DATA\\PLAN.DWG", 0, {"PLAN.DWG"}},  // ".." at the root stays there
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindAll(c.pattern, c.selection), c.expected) << c.pattern;
  }
}

TEST_F(SearchTest, ASearchSeesTheFolderAsItIsNow) {
  EXPECT_EQ(FindAll("C:\\DATA\\WORK\\*.DWG", 0), Names{"FLOOR1.DWG"});
  host.AddFile("/DATA/WORK/floor0.dwg");
  EXPECT_EQ(FindAll("C:\\DATA\\WORK\\*.DWG", 0), (Names{"FLOOR0.DWG", "FLOOR1.DWG"}));
  host.Remove("/DATA/WORK/FLOOR1.DWG");
  EXPECT_EQ(FindAll("C:\\DATA\\WORK\\*.DWG", 0), Names{"FLOOR0.DWG"});
  EXPECT_EQ(Resolved("C:\\DATA\\WORK\\FLOOR1.DWG"), "");
  // A search begun goes on over the folder as it was when it began, whatever a newer search reads.
  DosFindData find;
  ASSERT_TRUE(DosFindFirst("C:\\DATA\\WORK\\*.DWG", 0, &find));
  EXPECT_STREQ(find.name, "FLOOR0.DWG");
  host.AddFile("/DATA/WORK/FLOOR2.DWG");
  EXPECT_EQ(FindAll("C:\\DATA\\WORK\\*.DWG", 0), (Names{"FLOOR0.DWG", "FLOOR2.DWG"}));
  EXPECT_FALSE(DosFindNext(&find));
}

TEST_F(SearchTest, PathsResolveToTheHostNameWhateverTheCase) {
  EXPECT_EQ(Resolved("C:\\data\\SITE.DWG"), "/DATA/site.dwg");
  EXPECT_EQ(Resolved("\\DATA\\Work\\Floor1.dwg"), "/DATA/WORK/FLOOR1.DWG");
  EXPECT_EQ(Resolved("C:\\DATA\\NONE.DWG"), "");
  DosDirectoryIdentity work, again, data;
  ASSERT_TRUE(DosDirectoryIdentityOf("C:\\DATA\\WORK", &work));
  ASSERT_TRUE(DosDirectoryIdentityOf("c:\\data\\sub.dwg\\..\\work\\", &again));
  ASSERT_TRUE(DosDirectoryIdentityOf("C:\\DATA", &data));
  EXPECT_EQ(work.inode, again.inode);
  EXPECT_NE(work.inode, data.inode);
  EXPECT_FALSE(DosDirectoryIdentityOf("C:\\DATA\\PLAN.DWG", &data));
}

TEST_F(MemoryHostTest, NamesThatAreNot8Dot3GetAnAliasAndValidOnesStay) {
  struct Case {
    std::vector<std::string> hostNames;  // in host-name order
    Names delivered;                     // the DOS name of each, in the same order
  };
  const Case cases[] = {
      {{"Floor plan 2.dwg"}, {"FLOORP~1.DWG"}},
      {{"Floor plan 2.dwg", "Floor plan 3.dwg"}, {"FLOORP~1.DWG", "FLOORP~2.DWG"}},
      {{"Floor plan 2.dwg", "floorp~1.dwg"}, {"FLOORP~2.DWG", "FLOORP~1.DWG"}},
      {{"Mixed.Dwg", "plan.dwg"}, {"MIXED.DWG", "PLAN.DWG"}},
      {{"DUP.DWG", "Dup.dwg", "dup.dwg"}, {"DUP.DWG", "DUP~1.DWG", "DUP~2.DWG"}},
      {{"a b.dwg"}, {"AB~1.DWG"}},
      {{"my.file.name.txt"}, {"MYFILE~1.TXT"}},
      {{"longfilename"}, {"LONGFI~1"}},
      {{"report.jpeg"}, {"REPORT~1.JPE"}},
      {{"plan."}, {"PLAN~1"}},
      {{"x+y=z.d w g"}, {"XYZ~1.DWG"}},
      {{"\xc3\x84\xc3\x96.dwg"}, {"~1.DWG"}},
      {{"ABCDEFGHI.DWG", "ABCDEFGH.DWGX"}, {"ABCDEF~2.DWG", "ABCDEF~1.DWG"}},
  };
  int folder = 0;
  for (const Case& c : cases) {
    const std::string hostFolder = "/CASE" + std::to_string(++folder);
    const std::string dosFolder = "C:" + hostFolder + "\\";
    // Added in reverse: the aliases are numbered in host-name order, not the host's.
    for (auto name = c.hostNames.rbegin(); name != c.hostNames.rend(); ++name) {
      host.AddFile(hostFolder + "/" + *name);
    }
    Names expected = c.delivered;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FindAll(dosFolder + "*.*", 0), expected) << c.hostNames[0];
    // Each alias leads back to its own host file.
    for (size_t i = 0; i < c.hostNames.size(); ++i) {
      EXPECT_EQ(Resolved(dosFolder + c.delivered[i]), hostFolder + "/" + c.hostNames[i])
          << c.delivered[i];
    }
  }
}

TEST_F(MemoryHostTest, ANumberOfMoreDigitsTakesRoomFromThePrefix) {
  for (int i = 10; i < 21; ++i) host.AddFile("/P/Floor plan " + std::to_string(i) + ".dwg");
  Names names = FindAll("C:\\P\\*.DWG", 0);
  ASSERT_EQ(names.size(), 11u);
  EXPECT_EQ(names[0], "FLOORP~1.DWG");
  EXPECT_EQ(names[8], "FLOORP~9.DWG");
  EXPECT_EQ(names[9], "FLOOR~10.DWG");
  EXPECT_EQ(names[10], "FLOOR~11.DWG");
  EXPECT_EQ(Resolved("C:\\P\\FLOOR~11.DWG"), "/P/Floor plan 20.dwg");
  EXPECT_EQ(FindAll("C:\\P\\*.DWG", 0), names);  // the same content gives the same aliases
}

TEST_F(MemoryHostTest, EachDriveStartsAtItsRootOrItsCurrentFolder) {
  host.AddFile("/C/ROOT.DWG");
  host.AddFile("/C/HERE/C.DWG");
  host.AddFile("/D/TOP.DWG");
  host.AddFile("/D/SUB/LOW.DWG");
  host.SetDrive(2, "/C", "/C/HERE");
  host.SetDrive(3, "/D", "/D/SUB");
  struct Case {
    int currentDrive;
    std::string pattern;
    Names expected;
  };
  const Case cases[] = {
      {2, "*.DWG", {"C.DWG"}},     {2, "\\*.DWG", {"ROOT.DWG"}},  {2, "C:*.DWG", {"C.DWG"}},
      {2, "D:*.DWG", {"LOW.DWG"}}, {2, "d:\\*.DWG", {"TOP.DWG"}}, {2, "A:\\*.DWG", {}},
      {2, "E:*.DWG", {}},          {3, "*.DWG", {"LOW.DWG"}},     {3, "\\*.DWG", {"TOP.DWG"}},
      {3, "C:*.DWG", {"C.DWG"}},   {3, "..\\*.DWG", {"TOP.DWG"}}, {3, "\\..\\*.DWG", {"TOP.DWG"}},
  };
  for (const Case& c : cases) {
    host.SetCurrentDrive(c.currentDrive);
    EXPECT_EQ(FindAll(c.pattern, 0), c.expected) << c.currentDrive << " " << c.pattern;
  }
  host.SetCurrentDrive(2);
  EXPECT_EQ(Resolved("D:SUB\\..\\TOP.DWG"), "");  // D:'s current folder holds no SUB
  EXPECT_EQ(Resolved("D:\\SUB\\low.dwg"), "/D/SUB/LOW.DWG");
  std::string hostPath;
  errno = 0;
  EXPECT_FALSE(ResolveDosPath("B:\\TOP.DWG", &hostPath));
  EXPECT_EQ(errno, ENODEV);
}

/// `format` filled in with `number`.
std::string Numbered(const char* format, int number) {
  char name[64];
  snprintf(name, sizeof name, format, number);
  return name;
}

// A folder of thousands of entries, listed in a scrambled order, is delivered and resolved as a
// small one: names kept, aliases numbered in host-name order, every lookup back to its file.
TEST_F(MemoryHostTest, AFolderOfThousandsOfEntriesKeepsEveryRule) {
  constexpr int kCount = 9000;
  Names plain, mixed;
  for (int step = 0; step < kCount; ++step) {
    const int i = static_cast<int>((static_cast<int64_t>(step) * 7919) % kCount);
    host.AddFile(Numbered("/PLAIN/D%05d.DWG", i));
    host.AddFile(Numbered("/MIXED/D%05d.DWG", i));
    if (i % 9 == 0) host.AddFile(Numbered("/MIXED/d%05d.dwg", i));
    if (i % 10 == 0) host.AddFile(Numbered("/MIXED/Drawing %05d.dwg", i));
    if (i % 100 == 0) host.AddOther(Numbered("/MIXED/P%05d.DWG", i));
    if (i % 100 == 1) host.AddFile(Numbered("/MIXED/.h%05d.dwg", i));
  }
  for (int i = 0; i < kCount; ++i) {
    plain.push_back(Numbered("D%05d.DWG", i));
    mixed.push_back(Numbered("D%05d.DWG", i));
    if (i % 9 == 0) mixed.push_back(Numbered("D%05d~1.DWG", i));
  }
  for (int n = 1; n <= kCount / 10; ++n) {
    const std::string tail = "~" + std::to_string(n);
    mixed.push_back(std::string("DRAWIN").substr(0, 8 - tail.size()) + tail + ".DWG");
  }
  std::sort(mixed.begin(), mixed.end());
  EXPECT_EQ(FindAll("C:\\PLAIN\\*.*", 0), plain);
  EXPECT_EQ(FindAll("C:\\MIXED\\*.*", 0), mixed);
  EXPECT_EQ(FindAll("C:\\PLAIN\\D0899?.DWG", 0).size(), 10u);
  const std::pair<const char*, const char*> lookups[] = {
      {"C:\\PLAIN\\D08999.DWG", "/PLAIN/D08999.DWG"},
      {"C:\\PLAIN\\d04321.dwg", "/PLAIN/D04321.DWG"},
      {"C:\\PLAIN\\D04321~1.DWG", ""},
      {"C:\\MIXED\\D00009~1.DWG", "/MIXED/d00009.dwg"},
      {"C:\\MIXED\\d00009.DWG", "/MIXED/D00009.DWG"},
      {"C:\\MIXED\\DRAW~100.DWG", "/MIXED/Drawing 00990.dwg"},
      {"C:\\MIXED\\drawin~1.dwg", "/MIXED/Drawing 00000.dwg"},
      {"C:\\MIXED\\P08900.DWG", "/MIXED/P08900.DWG"},
      {"C:\\MIXED\\.H00101.DWG", "/MIXED/.h00101.dwg"},
  };
  for (const auto& [dosPath, hostPath] : lookups) EXPECT_EQ(Resolved(dosPath), hostPath) << dosPath;
}

}  // namespace
