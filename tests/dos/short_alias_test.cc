#include <gtest/gtest.h>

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

// The aliases themselves are tried on the memory host (memory_host_test.cc); here, where a
// program meets them: opening and creating files.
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
