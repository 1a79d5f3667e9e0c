#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos/file_stream.h"
#include "dos/find.h"
#include "dos/host_path.h"
#include "support/scratch_tree.h"

namespace {

using Names = std::vector<std::string>;

Names FindAll(const std::string& pattern, int selection) {
  Names names;
  DosFindData find;
  for (bool found = DosFindFirst(pattern.c_str(), selection, &find); found;
       found = DosFindNext(&find)) {
    names.push_back(find.name);
  }
  return names;
}

/// A directory holding `hostNames` and the names the search delivers for them.
struct AliasCase {
  std::vector<std::string> hostNames;  // in host-name order
  Names delivered;                     // the DOS name of each, in the same order
};

TEST(ShortAlias, NamesThatAreNot8Dot3GetAnAliasAndValidOnesStay) {
  const AliasCase cases[] = {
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
  for (const AliasCase& c : cases) {
    ScratchTree tree;
    for (const std::string& name : c.hostNames) tree.File(name);
    Names expected = c.delivered;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FindAll(tree.Dos("*.*"), 0), expected) << c.hostNames[0];
    // Each alias leads back to its own host file.
    for (size_t i = 0; i < c.hostNames.size(); ++i) {
      std::string host;
      EXPECT_TRUE(ResolveDosPath(tree.Dos(c.delivered[i]).c_str(), &host)) << c.delivered[i];
      EXPECT_EQ(host, tree.Host(c.hostNames[i]));
    }
  }
}

TEST(ShortAlias, ANumberOfMoreDigitsTakesRoomFromThePrefix) {
  ScratchTree tree;
  for (int i = 10; i < 21; ++i) tree.File("Floor plan " + std::to_string(i) + ".dwg");
  Names names = FindAll(tree.Dos("*.DWG"), 0);
  ASSERT_EQ(names.size(), 11u);
  EXPECT_EQ(names[0], "FLOORP~1.DWG");
  EXPECT_EQ(names[8], "FLOORP~9.DWG");
  EXPECT_EQ(names[9], "FLOOR~10.DWG");
  EXPECT_EQ(names[10], "FLOOR~11.DWG");
  std::string host;
  ASSERT_TRUE(ResolveDosPath(tree.Dos("FLOOR~11.DWG").c_str(), &host));
  EXPECT_EQ(host, tree.Host("Floor plan 20.dwg"));
  EXPECT_EQ(FindAll(tree.Dos("*.DWG"), 0), names);  // the same content gives the same aliases
}

TEST(ShortAlias, AliasesWorkWhereverAPathIsOpened) {
  ScratchTree tree;
  tree.Directory("Project Files");
  tree.File("Project Files/Floor plan 2.dwg", "AC1009");
  tree.File("Project Files/Site Report.txt", "old");
  EXPECT_EQ(FindAll(tree.Dos("*.*"), kDosAttrDirectory), (Names{".", "..", "PROJEC~1"}));
  EXPECT_EQ(FindAll(tree.Dos("PROJEC~1"), kDosAttrDirectory), Names{"PROJEC~1"});
  EXPECT_EQ(FindAll(tree.Dos("projec~1\\floorp~1.dwg"), 0), Names{"FLOORP~1.DWG"});

  BinaryInputStream stream;
  ASSERT_TRUE(OpenBinaryInput(&stream, tree.Dos("PROJEC~1\\FLOORP~1.DWG").c_str(), 16));
  EXPECT_EQ(ReadStreamByte(&stream), 'A');
  CloseBinaryInput(&stream);

  // Creating under an alias replaces the file it stands for.
  TextOutputStream output;
  ASSERT_TRUE(CreateTextOutput(&output, tree.Dos("PROJEC~1\\SITERE~1.TXT").c_str()));
  WriteText(&output, "new\n", 4);
  ASSERT_TRUE(CloseTextOutput(&output));
  EXPECT_EQ(tree.Read("Project Files/Site Report.txt"), "new\r\n");
  EXPECT_EQ(FindAll(tree.Dos("PROJEC~1\\*.*"), 0), (Names{"FLOORP~1.DWG", "SITERE~1.TXT"}));
}

}  // namespace
