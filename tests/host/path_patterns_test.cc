// Expanding * and ? in host paths, as the Windows build does for its PATH arguments: over a
// scratch tree, each folder's matches in byte order.
#include "host/path_patterns.h"

#include <gtest/gtest.h>

#include "support/scratch_tree.h"

namespace {

TEST(PathPatternsTest, EachWildcardComponentIsMatchedInByteOrderAnyCase) {
  ScratchTree tree;
  for (const char* folder : {"sub1", "sub2", "sub2/deep", "Ærø"}) tree.Directory(folder);
  for (const char* file : {"a.dwg", "B.DWG", "c.txt", ".hidden.dwg", "sub1/x.dwg", "sub2/y.dwg",
                           "sub2/z.bak", "sub1x", "Ærø/ø.dwg"}) {
    tree.File(file);
  }
  const std::string root = tree.root + "/";
  struct Case {
    std::string pattern;
    std::vector<std::string> paths;
  };
  const std::vector<Case> cases = {
      {"*.dwg", {"B.DWG", "a.dwg"}},
      {"?.DwG", {"B.DWG", "a.dwg"}},
      {"sub*/*", {"sub1/x.dwg", "sub2/deep", "sub2/y.dwg", "sub2/z.bak"}},
      {"*/y.dwg", {"sub2/y.dwg"}},       // a literal component after a wildcard one
      {"sub?//*.bak", {"sub2//z.bak"}},  // the separators as written
      {"*/deep", {"sub2/deep"}},
      {".*", {".hidden.dwg"}},  // a leading dot only by a pattern that begins with one
      {"???"
       "/?.dwg",
       {"Ærø/ø.dwg"}},       // ? is one character, not one byte
      {"*.xyz", {"*.xyz"}},  // nothing matched: the pattern as it is
      {"none*/a.dwg", {"none*/a.dwg"}},
      {"a.dwg", {"a.dwg"}},  // no wildcard: not looked up
      {"gone.dwg", {"gone.dwg"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected;
    for (const std::string& path : c.paths) expected.push_back(root + path);
    EXPECT_EQ(ExpandPathPattern(root + c.pattern), expected) << c.pattern;
  }
}

TEST(PathPatternsTest, StarsAndQuestionMarksMatchAsTheyDoInAFolderSearch) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"*", "any name", true},    {"*", ".hidden", false},    {".*", ".hidden", true},
      {"a*b*c", "aXbYbZc", true}, {"a*b*c", "aXbYbZ", false}, {"*.DWG", "plan.dwg", true},
      {"p?an", "plan", true},     {"p?an", "pan", false},     {"??", "ø", false},
      {"?", "ø", true},           {"*x", "xxxx", true},       {"", "", true},
      {"a", "", false},           {"**", "ab", true},         {"*a", "b", false},
  };
  for (const auto& [pattern, name, matches] : cases) {
    EXPECT_EQ(PathPatternMatch(pattern, name), matches) << pattern << " " << name;
  }
}

}  // namespace
