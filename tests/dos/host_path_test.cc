/*
 * Checks how DOS paths are turned into host paths. ResolveDosPath needs the whole path to exist,
 * while ResolveNewDosPath lets the last component be missing. The fixture's Resolve and ResolveNew
 * turn a failure into "", so success and failure fit in one comparison. Tests that change the
 * current directory or the drive C folder run in a child process, which keeps the change from the
 * other tests.
 */
#include "dos/host_path.h"

#include <gtest/gtest.h>

#include <string>

#include "host/drive.h"
#include "host/host_file_system.h"
#include "support/scratch_tree.h"

namespace {

struct HostPathTest : ::testing::Test {
  ScratchTree tree;
  void SetUp() override {
    tree.Directory("Work");
    tree.Directory("Work/Sub");
    tree.File("Work/Sub/plan.dwg");
    // Differs from the entry above in case alone, so the tree needs a case-sensitive file system.
    // A path that matches neither exactly gets PLAN.dwg, because 'P' (0x50) sorts before 'p'
    // (0x70).
    tree.File("Work/Sub/PLAN.dwg");
    tree.File("out.txt", "old");
    tree.Link("Work", "link");
  }
  /// The host path ResolveDosPath gives for `relative` in the tree, "" when it fails.
  std::string Resolve(const std::string& relative) {
    std::string host;
    return ResolveDosPath(tree.Dos(relative).c_str(), &host) ? host : "";
  }
  std::string ResolveNew(const std::string& relative) {
    std::string host;
    return ResolveNewDosPath(tree.Dos(relative).c_str(), &host) ? host : "";
  }
};

TEST_F(HostPathTest, MatchesEachComponentWithoutRegardToCaseExactFirst) {
  // Doubled and trailing separators disappear from the result, but "." and ".." stay in it as
  // components. A file followed by a separator fails, whether or not a name comes after it.
  const std::pair<std::string, std::string> cases[] = {
      {"Work\\Sub\\plan.dwg", "Work/Sub/plan.dwg"},
      {"Work\\Sub\\PLAN.dwg", "Work/Sub/PLAN.dwg"},
      {"WORK\\SUB\\PLAN.DWG", "Work/Sub/PLAN.dwg"},  // the first in host-name order
      {"work/sub/Plan.Dwg", "Work/Sub/PLAN.dwg"},
      {"WORK\\\\SUB\\", "Work/Sub"},
      {"WORK\\.\\SUB\\..\\SUB", "Work/./Sub/../Sub"},
      {"LINK\\SUB\\PLAN.DWG", "link/Sub/PLAN.dwg"},
      {"WORK\\MISSING", ""},
      {"WORK\\SUB\\PLAN.DWG\\", ""},
      {"OUT.TXT\\X", ""},
  };
  for (const auto& [dos, host] : cases) {
    EXPECT_EQ(Resolve(dos), host.empty() ? "" : tree.Host(host)) << dos;
  }
}

TEST_F(HostPathTest, DriveCIsTheHostAndOtherDrivesHoldNothing) {
  std::string host;
  std::string path = tree.Dos("OUT.TXT");
  EXPECT_TRUE(ResolveDosPath(path.c_str(), &host));
  EXPECT_TRUE(ResolveDosPath(path.substr(2).c_str(), &host));  // no drive
  path[0] = 'c';
  EXPECT_TRUE(ResolveDosPath(path.c_str(), &host));
  path[0] = 'A';
  EXPECT_FALSE(ResolveDosPath(path.c_str(), &host));
  EXPECT_FALSE(ResolveNewDosPath(path.c_str(), &host));
  EXPECT_TRUE(ResolveDosPath("C:\\", &host));
  EXPECT_EQ(host, "/");
}

TEST_F(HostPathTest, ANewNameTakesTheNameOfAnExistingEntryThatMatchesIt) {
  // Taking over the existing spelling keeps a create from leaving two entries that differ only in
  // case. For a name that is new, the folder must exist and the name must not be empty, hence the
  // three failures at the end.
  EXPECT_EQ(ResolveNew("OUT.TXT"), tree.Host("out.txt"));
  EXPECT_EQ(ResolveNew("WORK\\SUB\\NEW.TXT"), tree.Host("Work/Sub/NEW.TXT"));
  EXPECT_EQ(ResolveNew("work\\sub\\plan.DWG"), tree.Host("Work/Sub/PLAN.dwg"));
  EXPECT_EQ(ResolveNew("MISSING\\NEW.TXT"), "");
  EXPECT_EQ(ResolveNew("OUT.TXT\\NEW.TXT"), "");
  EXPECT_EQ(ResolveNew("WORK\\"), "");
}

TEST_F(HostPathTest, PathsWithoutLeadingSeparatorStartInTheCurrentDirectory) {
  std::string root = tree.root;
  int status = RunInChild([&] {
    if (chdir((root + "/Work").c_str()) != 0) _exit(10);
    std::string host;
    // Results stay relative to the current directory, and a bare "C:" becomes "." rather than an
    // empty path.
    if (!ResolveDosPath("SUB\\PLAN.DWG", &host) || host != "Sub/PLAN.dwg") _exit(11);
    if (!ResolveDosPath("C:sub", &host) || host != "Sub") _exit(12);
    if (!ResolveDosPath("C:", &host) || host != ".") _exit(13);
    if (!ResolveDosPath("..\\OUT.TXT", &host) || host != "../out.txt") _exit(14);
    if (!ResolveNewDosPath("C:NEW.TXT", &host) || host != "NEW.TXT") _exit(15);
    _exit(0);
  });
  EXPECT_EQ(status, 0);
}

// A folder set to stand for C:\ is where paths from the root begin; ".." at the root stays
// there, and the root has no "." and ".." entries. Paths without a leading separator still start
// in the current directory.
TEST_F(HostPathTest, TheFolderThatStandsForDriveCIsTheRoot) {
  std::string root = tree.root;
  int status = RunInChild([&] {
    // The trailing slash must not survive: the results below have a single slash after the root,
    // and "\" gives the root without one.
    SetDriveCFolder(root + "/");
    std::string host;
    if (!ResolveDosPath("C:\\WORK\\SUB\\PLAN.DWG", &host) || host != root + "/Work/Sub/PLAN.dwg")
      _exit(11);
    if (!ResolveDosPath("\\..\\..\\OUT.TXT", &host) || host != root + "/out.txt") _exit(12);
    // The first ".." leaves Work and is kept; the second would climb above the root and is
    // dropped, which gives /Work/../Work.
    if (!ResolveDosPath("\\WORK\\..\\..\\WORK", &host) || host != root + "/Work/../Work") _exit(13);
    if (!ResolveNewDosPath("\\NEW.TXT", &host) || host != root + "/NEW.TXT") _exit(14);
    if (!ResolveDosPath("\\", &host) || host != root) _exit(15);
    if (!IsHostRoot(root) || IsHostRoot(root + "/Work") || IsHostRoot("/")) _exit(16);
    if (chdir((root + "/Work").c_str()) != 0 || !ResolveDosPath("SUB", &host) || host != "Sub")
      _exit(17);
    _exit(0);
  });
  EXPECT_EQ(status, 0);
}

TEST_F(HostPathTest, ALinkLoopIsNotFoundAndDoesNotHang) {
  tree.Link("loop", "loop");
  tree.Link("b", "a");
  tree.Link("a", "b");
  // The X after the link asks for an entry inside it, so the loop has to be followed to answer.
  EXPECT_EQ(Resolve("LOOP\\X"), "");
  EXPECT_EQ(Resolve("A\\B\\X"), "");
}

}  // namespace
