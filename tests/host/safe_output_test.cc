// The output file written beside its place and renamed into it: the old file stays whole until
// the end, failures leave no new file behind, links and devices are written through.
#include "host/safe_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "host/signals.h"
#include "support/scratch_tree.h"

namespace {

std::string Content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The names in `folder`, hidden ones included.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SafeOutputTest, TheOldFileStaysWholeUntilTheNewOneIsRenamedOverIt) {
  ScratchTree tree;
  tree.File("out.csv", "old\n");
  ASSERT_EQ(chmod(tree.Host("out.csv").c_str(), 0640), 0);
  const bool attributes = setxattr(tree.Host("out.csv").c_str(), "user.origin", "plant", 5, 0) == 0;
  SafeOutput output;
  ASSERT_TRUE(OpenSafeOutput(&output, tree.Host("out.csv")));
  WriteSafeOutput(&output, "new ");
  WriteSafeOutput(&output, std::string(100000, 'x'));
  EXPECT_EQ(Content(tree.Host("out.csv")), "old\n");
  // The new file has no name at all where the file system allows, else a short hidden one.
  const std::vector<std::string> during = Names(tree.root);
  ASSERT_GE(during.size(), 1u);
  if (during.size() == 2) {
    EXPECT_EQ(during[0].rfind(".tagsift-", 0), 0u) << during[0];
    EXPECT_EQ(during[0].size(), 15u) << during[0];
  }
  EXPECT_EQ(during.back(), "out.csv");
  ASSERT_TRUE(FinishSafeOutput(&output));
  EXPECT_EQ(Content(tree.Host("out.csv")), "new " + std::string(100000, 'x'));
  EXPECT_EQ(Names(tree.root), std::vector<std::string>{"out.csv"});
  struct stat status;
  ASSERT_EQ(stat(tree.Host("out.csv").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  if (attributes) {
    char value[16] = {};
    EXPECT_EQ(getxattr(tree.Host("out.csv").c_str(), "user.origin", value, sizeof value), 5);
    EXPECT_STREQ(value, "plant");
  }
}

TEST(SafeOutputTest, AnOutputOfManyWritebackStepsKeepsEveryLineInOrder) {
  // Lines of an odd length in pieces of an odd size: no step ends where a write does.
  ScratchTree tree;
  tree.File("out.jsonl", "old\n");
  SafeOutput output;
  ASSERT_TRUE(OpenSafeOutput(&output, tree.Host("out.jsonl")));
  std::string expected, piece;
  for (int line = 0; expected.size() < 2 * kHostWritebackStep + kHostWritebackStep / 3; ++line) {
    piece +=
        "{\"line\":" + std::to_string(line) + ",\"tag\":\"" + std::string(line % 97, 't') + "\"}\n";
    if (piece.size() >= 70001 || line % 5000 == 4999) {
      WriteSafeOutput(&output, piece);
      expected += piece;
      piece.clear();
    }
  }
  WriteSafeOutput(&output, piece);
  expected += piece;
  EXPECT_EQ(Content(tree.Host("out.jsonl")), "old\n");
  ASSERT_TRUE(FinishSafeOutput(&output));
  EXPECT_EQ(output.host.written, static_cast<int64_t>(expected.size()));
  EXPECT_GE(output.host.writtenBack, 2 * kHostWritebackStep);
  EXPECT_TRUE(Content(tree.Host("out.jsonl")) == expected);
  EXPECT_EQ(Names(tree.root), std::vector<std::string>{"out.jsonl"});
}

TEST(SafeOutputTest, AnAbandonedOutputLeavesTheOldFileAndNoNewOne) {
  // Abandoned before any writeback step, and after several, whose thread lets the old file's
  // cached pages go: its bytes stay.
  const std::string old = std::string(300000, 'o') + "\n";
  const std::string line = std::string((1 << 20) - 1, 'h') + "\n";
  for (const int64_t lines : {int64_t{0}, 2 * kHostWritebackStep / (1 << 20) + 1}) {
    SCOPED_TRACE(lines);
    ScratchTree tree;
    tree.File("out.csv", old);
    SafeOutput output;
    ASSERT_TRUE(OpenSafeOutput(&output, tree.Host("out.csv")));
    for (int64_t written = 0; written < lines; ++written) WriteSafeOutput(&output, line);
    WriteSafeOutput(&output, "half");
    AbandonSafeOutput(&output);
    EXPECT_TRUE(Content(tree.Host("out.csv")) == old);
    EXPECT_EQ(Names(tree.root), std::vector<std::string>{"out.csv"});
  }
}

TEST(SafeOutputTest, OutputsThatCannotBeCreatedSayWhy) {
  ScratchTree tree;
  tree.Directory("folder");
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {tree.Host("missing/out.csv"), "No such file or directory"},
      {tree.Host("folder"), "Is a directory"},
  };
  for (const Case& c : cases) {
    SafeOutput output;
    EXPECT_FALSE(OpenSafeOutput(&output, c.path));
    EXPECT_STREQ(SafeOutputErrorText(output), c.reason) << c.path;
  }
  EXPECT_EQ(Names(tree.root), std::vector<std::string>{"folder"});
}

TEST(SafeOutputTest, ALinkIsWrittenThroughAndADeviceStraight) {
  ScratchTree tree;
  tree.Directory("real");
  tree.File("real/out.csv", "old");
  ASSERT_EQ(symlink("real/out.csv", tree.Host("link.csv").c_str()), 0);
  SafeOutput output;
  ASSERT_TRUE(OpenSafeOutput(&output, tree.Host("link.csv")));
  WriteSafeOutput(&output, "new");
  ASSERT_TRUE(FinishSafeOutput(&output));
  EXPECT_EQ(Content(tree.Host("real/out.csv")), "new");
  struct stat status;
  ASSERT_EQ(lstat(tree.Host("link.csv").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(Names(tree.Host("real")), std::vector<std::string>{"out.csv"});

  SafeOutput null;
  ASSERT_TRUE(OpenSafeOutput(&null, "/dev/null"));
  WriteSafeOutput(&null, "gone");
  EXPECT_TRUE(FinishSafeOutput(&null));
  if (access("/dev/full", W_OK) == 0) {
    SafeOutput full;
    ASSERT_TRUE(OpenSafeOutput(&full, "/dev/full"));
    WriteSafeOutput(&full, "lost");
    EXPECT_FALSE(FinishSafeOutput(&full));
    EXPECT_STREQ(SafeOutputErrorText(full), "No space left on device");
  }
}

TEST(SafeOutputTest, AWriteThatFailsLeavesTheOldFileAndRemovesTheNewOne) {
  ScratchTree tree;
  tree.File("out.csv", "old\n");
  // A file size limit makes the writes fail as a full disk does, in a child of its own.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    SafeOutput output;
    if (!OpenSafeOutput(&output, tree.Host("out.csv"))) _exit(10);
    WriteSafeOutput(&output, std::string(200000, 'x'));
    if (FinishSafeOutput(&output)) _exit(11);
    _exit(std::strcmp(SafeOutputErrorText(output), "File too large") == 0 ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Content(tree.Host("out.csv")), "old\n");
  EXPECT_EQ(Names(tree.root), std::vector<std::string>{"out.csv"});
}

// Lines that fill the buffer on their own go out as they are, a part line after them kept
// until its end comes; a straight output that takes only part of them is cut back to the last
// whole line it holds.
TEST(SafeOutputTest, ManyLinesAtOnceAreWrittenWholeAndCutBackToAWholeLine) {
  std::string lines;
  while (lines.size() < 100000) lines += "123456789\n";
  ScratchTree tree;
  SafeOutput output;
  ASSERT_TRUE(OpenSafeOutput(&output, tree.Host("out.csv")));
  WriteSafeOutput(&output, lines + "part");
  WriteSafeOutput(&output, " line\n");
  ASSERT_TRUE(FinishSafeOutput(&output));
  EXPECT_EQ(Content(tree.Host("out.csv")), lines + "part line\n");

  tree.File("cut.csv", "");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const int handle = open(tree.Host("cut.csv").c_str(), O_WRONLY);
    if (handle < 0) _exit(10);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    SafeOutput cut;
    if (!OpenSafeOutput(&cut, "/dev/fd/" + std::to_string(handle))) _exit(11);
    WriteSafeOutput(&cut, lines);
    _exit(FinishSafeOutput(&cut) ? 12 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Content(tree.Host("cut.csv")), lines.substr(0, 4090));
}

}  // namespace

namespace {

// A new output never takes the place of a file: one there at the start, or one made there
// (even a dangling link) while it was written.
TEST(NewSafeOutputTest, NeverReplacesAFile) {
  ScratchTree tree;
  tree.File("T.TXT", "mine\n");
  SafeOutput output;
  EXPECT_FALSE(OpenNewSafeOutput(&output, tree.Host("T.TXT")));
  EXPECT_EQ(EEXIST, output.error);

  ASSERT_TRUE(OpenNewSafeOutput(&output, tree.Host("NEW.TXT")));
  WriteSafeOutput(&output, "BL:NAME C008000\r\n");
  ASSERT_TRUE(FinishSafeOutput(&output));
  EXPECT_EQ("BL:NAME C008000\r\n", Content(tree.Host("NEW.TXT")));

  ASSERT_TRUE(OpenNewSafeOutput(&output, tree.Host("LATE.TXT")));
  WriteSafeOutput(&output, "new\n");
  ASSERT_EQ(symlink("nowhere", tree.Host("LATE.TXT").c_str()), 0);
  EXPECT_FALSE(FinishSafeOutput(&output));
  EXPECT_EQ(EEXIST, output.error);
  EXPECT_EQ((std::vector<std::string>{"LATE.TXT", "NEW.TXT", "T.TXT"}), Names(tree.Host(".")));
  EXPECT_EQ("mine\n", Content(tree.Host("T.TXT")));
}

}  // namespace

namespace {

TEST(SafeOutputTest, AnInterruptTakesTheNewFileAwayAndLeavesTheOldOne) {
  ScratchTree tree;
  tree.File("out.csv", "old\n");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SetUpSignals();
    SafeOutput output;
    if (!OpenSafeOutput(&output, tree.Host("out.csv"))) _exit(10);
    WriteSafeOutput(&output, std::string(200000, 'x'));
    raise(SIGINT);
    _exit(11);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(Content(tree.Host("out.csv")), "old\n");
  EXPECT_EQ(Names(tree.root), std::vector<std::string>{"out.csv"});
}

}  // namespace
