/*
 * Runs searches over real entries in a scratch directory and compares the whole list delivered, so
 * a wrong order fails a test just as a wrong name does. FindAll drives DosFindFirst and
 * DosFindNext to the end of a search. The FindTest fixture fills its tree before the test body
 * runs; the tests outside it build their own tree or need none.
 */
#include "dos/find.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/scratch_tree.h"

namespace {

/// Every match of a search, as "NAME" for files and "NAME/" for directories.
std::vector<std::string> FindAll(const std::string& pattern, int selection) {
  std::vector<std::string> names;
  DosFindData find;
  for (bool found = DosFindFirst(pattern.c_str(), selection, &find); found;
       found = DosFindNext(&find)) {
    names.push_back(std::string(find.name) + ((find.attributes & kDosAttrDirectory) ? "/" : ""));
  }
  return names;
}

using Names = std::vector<std::string>;

/// A directory with every kind of entry the search must deliver or pass over.
struct FindTest : ::testing::Test {
  ScratchTree tree;
  void SetUp() override {
    tree.File("PLAN.DWG");
    tree.File("site.dwg");
    tree.File("Mixed.Dwg");
    tree.File("README");
    tree.File(".hidden.dwg");
    tree.Directory(".git");
    tree.Directory("WORK");
    tree.File("WORK/FLOOR1.DWG");
    tree.Directory("sub.dwg");
    // The FIFO, the link to itself and the link to a missing target are passed over even when
    // named exactly. A link that resolves counts as what it points to: LINK.DWG as a file, LINKDIR
    // as a directory.
    tree.Fifo("PIPE.DWG");
    tree.Link("LOOP.DWG", "LOOP.DWG");
    tree.Link("nowhere", "GONE.DWG");
    tree.Link("PLAN.DWG", "LINK.DWG");
    tree.Link("WORK", "LINKDIR");
  }
};

TEST_F(FindTest, OrdinaryFilesOnlyUnderSelectionZero) {
  // sub.dwg matches as well but is a directory, which selection 0 leaves out. The parentheses keep
  // the macro from splitting the list at its commas.
  EXPECT_EQ(FindAll(tree.Dos("*.DWG"), 0),
            (Names{"LINK.DWG", "MIXED.DWG", "PLAN.DWG", "SITE.DWG"}));
  EXPECT_EQ(FindAll(tree.Dos("*.*"), 0),
            (Names{"LINK.DWG", "MIXED.DWG", "PLAN.DWG", "README", "SITE.DWG"}));
}

TEST_F(FindTest, DirectorySelectionAddsDirectoriesAfterTheDotEntries) {
  EXPECT_EQ(FindAll(tree.Dos("*.*"), kDosAttrDirectory),
            (Names{"./", "../", "LINK.DWG", "LINKDIR/", "MIXED.DWG", "PLAN.DWG", "README",
                   "SITE.DWG", "SUB.DWG/", "WORK/"}));
  EXPECT_EQ(FindAll(tree.Dos("*.DWG"), kDosAttrDirectory),
            (Names{"LINK.DWG", "MIXED.DWG", "PLAN.DWG", "SITE.DWG", "SUB.DWG/"}));
}

TEST_F(FindTest, APatternWithoutWildcardsFindsThatOneEntry) {
  struct Case {
    std::string pattern;
    int selection;
    Names expected;
  };
  const Case cases[] = {
      {"WORK", kDosAttrDirectory, {"WORK/"}},
      {"work", kDosAttrDirectory, {"WORK/"}},
      {"WORK", 0, {}},
      {"SITE.DWG", 0, {"SITE.DWG"}},
      {"mixed.dwg", 0, {"MIXED.DWG"}},
      {"LINK.DWG", 0, {"LINK.DWG"}},
      {"..", kDosAttrDirectory, {"../"}},
      {".", kDosAttrDirectory, {"./"}},
      {"..", 0, {}},
      {"PIPE.DWG", kDosAttrDirectory, {}},
      {"LOOP.DWG", kDosAttrDirectory, {}},
      {"GONE.DWG", kDosAttrDirectory, {}},
      {".hidden.dwg", kDosAttrDirectory, {}},
      {"WORK\\FLOOR1.DWG", 0, {"FLOOR1.DWG"}},
      {"work/floor1.dwg", 0, {"FLOOR1.DWG"}},
      {"linkdir\\FLOOR1.DWG", 0, {"FLOOR1.DWG"}},
      {"MISSING\\*.DWG", 0, {}},
      {"WORK\\", kDosAttrDirectory, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindAll(tree.Dos(c.pattern), c.selection), c.expected) << c.pattern;
  }
}

TEST_F(FindTest, DrivesOtherThanCHoldNothing) {
  std::string pattern = tree.Dos("*.DWG");
  // Index 0 is the drive letter, so the rest of the path stays valid. The four matches under a
  // small c are the files the first test lists.
  pattern[0] = 'A';
  EXPECT_EQ(FindAll(pattern, 0), Names{});
  pattern[0] = 'c';
  EXPECT_EQ(FindAll(pattern, 0).size(), 4u);
}

TEST_F(FindTest, PathsWithoutADirectoryAreSearchedInTheCurrentDirectory) {
  std::string root = tree.root;
  // chdir moves the whole process, so a child does it. The exit codes 10 to 15 tell which step
  // failed.
  int status = RunInChild([&] {
    if (chdir(root.c_str()) != 0) _exit(10);
    if (FindAll("C:WORK", kDosAttrDirectory) != Names{"WORK/"}) _exit(11);
    if (FindAll("C:*.BAK", 0) != Names{}) _exit(12);
    if (FindAll("S*.DWG", kDosAttrDirectory) != (Names{"SITE.DWG", "SUB.DWG/"})) _exit(13);
    if (FindAll("C:WORK\\*.*", 0) != Names{"FLOOR1.DWG"}) _exit(14);
    if (FindAll("C:WORK\\..\\PLAN.DWG", 0) != Names{"PLAN.DWG"}) _exit(15);
  });
  EXPECT_EQ(status, 0);
}

TEST(FindRoot, TheRootHasNoDotEntries) {
  Names names = FindAll("C:\\*.*", kDosAttrDirectory);
  // Stops the test before names[0] is read from an empty list. Dot entries lead a listing, so
  // looking at the first name is enough.
  ASSERT_FALSE(names.empty());
  EXPECT_NE(names[0], "./");
  EXPECT_EQ(FindAll("\\..", kDosAttrDirectory), Names{});
}

TEST(FindFreshness, SeesEntriesCreatedBetweenSearches) {
  ScratchTree tree;
  tree.File("A.DWG");
  EXPECT_EQ(FindAll(tree.Dos("*.DWG"), 0), Names{"A.DWG"});
  tree.File("b.dwg");
  EXPECT_EQ(FindAll(tree.Dos("*.DWG"), 0), (Names{"A.DWG", "B.DWG"}));
  // Once the directory has settled its listing is reused, and a change still shows.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(FindAll(tree.Dos("*.DWG"), 0), (Names{"A.DWG", "B.DWG"}));
  EXPECT_EQ(FindAll(tree.Dos("*.DWG"), 0), (Names{"A.DWG", "B.DWG"}));
  // One name comes and one goes, so the count stays at two: a stale listing could not be told by
  // its number of entries.
  tree.File("C.DWG");
  unlink(tree.Host("A.DWG").c_str());
  EXPECT_EQ(FindAll(tree.Dos("*.DWG"), 0), (Names{"B.DWG", "C.DWG"}));
}

TEST(FindNext, StopsAfterTheLastMatch) {
  ScratchTree tree;
  tree.File("ONE.DWG");
  DosFindData find;
  ASSERT_TRUE(DosFindFirst(tree.Dos("*.DWG").c_str(), 0, &find));
  EXPECT_STREQ(find.name, "ONE.DWG");
  EXPECT_EQ(find.attributes & kDosAttrDirectory, 0);
  EXPECT_FALSE(DosFindNext(&find));
  EXPECT_FALSE(DosFindNext(&find));
  EXPECT_FALSE(DosFindFirst(tree.Dos("*.BAK").c_str(), 0, &find));
}

TEST(FindLongPattern, ThousandsOfCharactersFindNothingAndDoNotOverrun) {
  // 3 + 5000 + 1 + 3000 makes a pattern of 8004 characters, with both directory and name
  // oversized.
  std::string pattern = "C:\\" + std::string(5000, 'X') + "\\" + std::string(3000, '*');
  EXPECT_EQ(FindAll(pattern, kDosAttrDirectory), Names{});
}

}  // namespace
