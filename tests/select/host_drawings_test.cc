// The search of the modern command line's PATHs on a scratch tree: byte order, depth first,
// hidden entries, drawing extensions in any case, links, loops and what each PATH reports.
#include "select/host_drawings.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "host/host_file.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

// Builds a small tree through paths relative to the scratch directory and compares search results
// in the same relative form, so that expected lists do not depend on where the directory lies. The
// helpers return void because the fatal ASSERT macros of GoogleTest need that.
class HostDrawingsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(scratch.path.empty()); }

  std::string Path(const std::string& relative) const { return JoinPath(scratch.path, relative); }
  void Folder(const std::string& relative) { ASSERT_TRUE(MakeDirectory(Path(relative))); }
  void File(const std::string& relative) { ASSERT_TRUE(WriteFileContent(Path(relative), "x")); }
  // `target` is passed on as given and `relative` alone is joined to the scratch path. A relative
  // target is therefore resolved from the folder holding the link: "Sub dir/d.dwg" in
  // archive/link.dwg leads to archive/Sub dir/d.dwg.
  void Link(const std::string& target, const std::string& relative) {
    ASSERT_TRUE(MakePosixSymbolicLink(target, Path(relative)));
  }

  /// The search over `relatives`, with the scratch path taken off every path and warning.
  HostDrawingList Find(const std::vector<std::string>& relatives) {
    std::vector<std::string> paths;
    for (const std::string& relative : relatives) paths.push_back(Path(relative));
    HostDrawingList search = FindHostDrawings(paths);
    const std::string prefix = scratch.path + "/";
    auto strip = [&](std::string* text) {
      // Repeats until no prefix is left, since one warning can name two paths ("... the same file
      // as ..."). Each round erases at least the "/", so the loop ends.
      for (size_t at; (at = text->find(prefix)) != text->npos;) text->erase(at, prefix.size());
    };
    for (HostDrawing& drawing : search.drawings) strip(&drawing.path);
    for (std::string& warning : search.warnings) strip(&warning);
    return search;
  }

  static std::vector<std::string> PathsOf(const HostDrawingList& search) {
    std::vector<std::string> paths;
    for (const HostDrawing& drawing : search.drawings) paths.push_back(drawing.path);
    return paths;
  }

  ScratchDirectory scratch;
};

TEST_F(HostDrawingsTest, FoldersAreSearchedInByteOrderDepthFirstWithoutHiddenEntries) {
  Folder("archive");
  // Byte order puts capitals before small letters and the UTF-8 bytes of "Ø" after both, so "Sub
  // dir" comes before a.DWG and "Øst" last. folder.dwg is a folder despite its name: it is
  // searched, not taken as a drawing.
  for (const char* folder : {".git", "Sub dir", "sub", "folder.dwg", "Øst"}) {
    Folder(std::string("archive/") + folder);
  }
  for (const char* file :
       {"B.dwg", "a.DWG", "a.dwg.txt", "notes.txt", ".hidden.dwg", ".git/x.dwg", "Sub dir/c.Bak",
        "Sub dir/d.dwg", "sub/e.dwg", "folder.dwg/g.dwg", "Øst/f.dwg", "Øst/.dwg", "Øst/dwg"}) {
    File(std::string("archive/") + file);
  }
  // Inside a folder, a pipe and a link leading nowhere are passed over without a warning, even
  // with a drawing's name. A pipe given as a PATH is reported, as the next test shows.
  ASSERT_TRUE(MakePosixFifo(Path("archive/fifo.dwg")));
  // Both this link and "Sub dir/up" lead back to archive. Without the check for folders searched
  // already, the search would go round in them.
  Link(".", "archive/loop");
  Link("..", "archive/Sub dir/up");
  Link("Sub dir/d.dwg", "archive/link.dwg");
  Link("nowhere.dwg", "archive/dangling.dwg");

  const HostDrawingList search = Find({"archive"});
  EXPECT_EQ(PathsOf(search), (std::vector<std::string>{
                                 "archive/B.dwg",
                                 "archive/Sub dir/d.dwg",
                                 "archive/a.DWG",
                                 "archive/folder.dwg/g.dwg",
                                 "archive/sub/e.dwg",
                                 "archive/Øst/f.dwg",
                             }));
  // Warnings stand in the order the search meets their causes: "Sub dir/up" while it is down in
  // that folder, then link.dwg before loop. None of them makes the PATH fail.
  EXPECT_EQ(search.warnings,
            (std::vector<std::string>{
                "archive/Sub dir/up: a folder searched already (a link); skipped",
                "archive/link.dwg: the same file as archive/Sub dir/d.dwg; read once",
                "archive/loop: a folder searched already (a link); skipped",
            }));
  EXPECT_FALSE(search.pathFailed);
  // With the backups, the .bak copy comes where its name falls.
  const std::vector<std::string> withBackups = PathsOf(FindHostDrawings({Path("archive")}, true));
  // The six drawings from before and c.Bak, which comes second: after B.dwg, and ahead of d.dwg in
  // its own folder.
  ASSERT_EQ(withBackups.size(), 7u);
  EXPECT_EQ(withBackups[1], Path("archive/Sub dir/c.Bak"));
  // Taken one drawing at a time, each warning comes with the drawing found after it.
  HostDrawingSearch stepped;
  const std::string archive = Path("archive");  // the search takes the PATHs where they are
  BeginHostDrawingSearch(&stepped, {archive});
  std::vector<std::string> events;
  bool inSubDir = false;
  HostDrawing drawing;
  // A step may end without a drawing, so `drawing` is read only after kDrawing, and only kDone
  // ends the loop.
  for (SearchStep step; (step = NextHostDrawing(&stepped, &drawing, 1)) != SearchStep::kDone;) {
    // The folder changes as the search moves on, so the flag keeps that "Sub dir" was seen at some
    // step.
    inSubDir = inSubDir || CurrentSearchFolder(stepped) == Path("archive/Sub dir");
    // Pending warnings are recorded ahead of the drawing of the same step and then cleared, so
    // each is counted once. If they were left in place, later steps would count them again.
    events.insert(events.end(), stepped.warnings.size(), "warning");
    stepped.warnings.clear();
    if (step == SearchStep::kDrawing)
      events.push_back(drawing.path.substr(Path("archive/").size()));
  }
  EXPECT_TRUE(inSubDir);
  EXPECT_EQ(CurrentSearchFolder(stepped), "");
  // The loop body does not run for the step that returns kDone, so a warning arriving with that
  // step would still be here.
  EXPECT_EQ(stepped.warnings.size(), 0u);
  // The warning for "Sub dir/up" comes before a.DWG; those for link.dwg and loop both come before
  // sub/e.dwg, the next drawing after them.
  EXPECT_EQ(events, (std::vector<std::string>{"B.dwg", "Sub dir/d.dwg", "warning", "a.DWG",
                                              "folder.dwg/g.dwg", "warning", "warning", "sub/e.dwg",
                                              "Øst/f.dwg"}));
  // Counts the drawings handed out; link.dwg, a second way to d.dwg, adds nothing.
  EXPECT_EQ(stepped.found, 6u);
}

TEST_F(HostDrawingsTest, FilesAreTakenAsGivenAndEveryPathThatGivesNothingIsReported) {
  Folder("empty");
  File("empty/readme.txt");
  Folder("plans");
  File("plans/p.dwg");
  File("notes.txt");
  ASSERT_TRUE(MakePosixFifo(Path("pipe")));

  File("plans/p.bak");
  File("empty/only.BAK");

  // The extension matters only for files found in a folder. notes.txt and plans/p.bak are taken
  // because they are named, while only.BAK leaves "empty" without a drawing. p.bak is no repeat
  // either, since the search of "plans" had passed it over. A folder named again with a trailing
  // "/" gets the same warning as a link to it.
  const HostDrawingList search = Find({"notes.txt", "missing.dwg", "empty", "plans", "pipe",
                                       "plans/p.dwg", "plans/", "plans/p.bak", "notes.txt"});
  EXPECT_EQ(PathsOf(search), (std::vector<std::string>{"notes.txt", "plans/p.dwg", "plans/p.bak"}));
  EXPECT_EQ(search.warnings, (std::vector<std::string>{
                                 "missing.dwg: No such file or directory",
                                 "empty: no drawing (.dwg) in this folder",
                                 "pipe: neither a drawing file nor a folder",
                                 "plans/p.dwg: the same file as plans/p.dwg; read once",
                                 "plans/: a folder searched already (a link); skipped",
                                 "notes.txt: the same file as notes.txt; read once",
                             }));
  EXPECT_TRUE(search.pathFailed);
  EXPECT_TRUE(search.pathMissing);
  // p.bak in this folder is passed over silently; a backup left out is neither a warning nor a
  // failure.
  const HostDrawingList plans = Find({"plans"});
  EXPECT_TRUE(plans.warnings.empty());
  EXPECT_FALSE(plans.pathFailed);
  // A folder without a drawing is no missing PATH.
  const HostDrawingList empty = Find({"empty"});
  EXPECT_TRUE(empty.pathFailed);
  EXPECT_FALSE(empty.pathMissing);
}

// The first file of a folder is examined; after it the listing stands for the status of a regular
// file (its size then told by its reading), never for a link, whose target is examined.
TEST_F(HostDrawingsTest, DrawingsComeWithTheirSizesOrAsListedALinkWithItsTargets) {
  Folder("archive");
  // empty.dwg sorts first in the folder, so it is the file examined and comes with its real size,
  // 0.
  ASSERT_TRUE(WriteFileContent(Path("archive/empty.dwg"), ""));
  ASSERT_TRUE(WriteFileContent(Path("archive/small.dwg"), "12345"));
  // Lies outside archive and has no drawing extension, so it is reached first through link.dwg.
  // The 70000 expected there is the size of this target, not of the link itself.
  ASSERT_TRUE(WriteFileContent(Path("large.bin"), std::string(70000, 'x')));
  Link("../large.bin", "archive/link.dwg");
  ASSERT_TRUE(WriteFileContent(Path("archive/more.dwg"), "1234"));
  Link("more.dwg", "archive/same.dwg");

  // The two files named after the folder have been found in it already, so each gives a warning
  // and no second entry.
  const HostDrawingList search = Find({"archive", "large.bin", "archive/small.dwg"});
  std::vector<std::pair<std::string, int64_t>> sizes;
  for (const HostDrawing& drawing : search.drawings) sizes.emplace_back(drawing.path, drawing.size);
  const int64_t listed = kListedRegularFile;
  EXPECT_EQ(sizes, (std::vector<std::pair<std::string, int64_t>>{{"archive/empty.dwg", 0},
                                                                 {"archive/link.dwg", 70000},
                                                                 {"archive/more.dwg", listed},
                                                                 {"archive/small.dwg", listed}}));
  // The numbers the listing tells are the files' identities.
  EXPECT_EQ(search.warnings,
            (std::vector<std::string>{
                "archive/same.dwg: the same file as archive/more.dwg; read once",
                "large.bin: the same file as archive/link.dwg; read once",
                "archive/small.dwg: the same file as archive/small.dwg; read once"}));
}

TEST_F(HostDrawingsTest, AFolderThatCannotBeReadIsReportedAndTheSearchGoesOn) {
  Folder("archive");
  Folder("archive/locked");
  File("archive/locked/x.dwg");
  File("archive/y.dwg");
  // Listed, but its entries cannot be examined: read permission without search permission.
  Folder("archive/listed");
  File("archive/listed/z.dwg");
  // Root reads every folder: the search then goes as user nobody, from inside the tree, which is
  // opened to that user whatever the umask.
  for (const char* folder : {"", "archive"}) ASSERT_EQ(chmod(Path(folder).c_str(), 0755), 0);
  ASSERT_EQ(chmod(Path("archive/y.dwg").c_str(), 0644), 0);
  ASSERT_EQ(chmod(Path("archive/locked").c_str(), 0), 0);
  // With mode 0444 the name z.dwg can be listed but its status cannot be read; with mode 0 above,
  // not even the names can be listed. Hence the two different warnings.
  ASSERT_EQ(chmod(Path("archive/listed").c_str(), 0444), 0);
  ProgramResult result = RunInChildProcess(scratch.path, [] {
    // The groups are dropped before the user, because after setuid the process no longer has the
    // right to change them. A run that did not start as root skips all this.
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      // A status of its own lets the parent tell "could not drop root" from a failed search and
      // skip the test.
      _exit(125);
    }
    const HostDrawingList search = FindHostDrawings({"archive"});
    for (const HostDrawing& drawing : search.drawings) printf("%s\n", drawing.path.c_str());
    for (const std::string& warning : search.warnings) printf("warning: %s\n", warning.c_str());
    printf("failed: %d\n", search.pathFailed ? 1 : 0);
  });
  // Opens both folders again before the skip below can leave the test, so that they do not stay
  // locked on either way out.
  chmod(Path("archive/locked").c_str(), 0755);
  chmod(Path("archive/listed").c_str(), 0755);
  if (result.status == 125) GTEST_SKIP() << "root privileges cannot be dropped to user nobody";
  EXPECT_EQ(result.status, 0);
  // The child prints drawings first, then warnings, whatever order the search met them in.
  // "failed: 1" shows that an unreadable folder marks the PATH as failed even though y.dwg was
  // found.
  EXPECT_EQ(result.standardOutput,
            "archive/y.dwg\n"
            "warning: cannot examine archive/listed/z.dwg: Permission denied\n"
            "warning: cannot read folder archive/locked: Permission denied\n"
            "failed: 1\n");
}

TEST(DrawingFileNameTest, DwgInAnyCaseAfterANameAndBakOnlyWithTheBackups) {
  for (const char* name : {"a.dwg", "A.DWG", "plan 1.Dwg", "a.b.dwg"}) {
    EXPECT_TRUE(IsDrawingFileName(name)) << name;
    EXPECT_TRUE(IsDrawingFileName(name, true)) << name;
  }
  for (const char* name : {"x.bak", "Y.BAK"}) {
    EXPECT_FALSE(IsDrawingFileName(name)) << name;
    EXPECT_TRUE(IsDrawingFileName(name, true)) << name;
  }
  // Refused even with backups allowed, the wider setting: a name needs something before the dot,
  // and its last extension must match whole, so "a.dwgx" and "a.ba" fail while "a.b.dwg" above
  // passes.
  for (const char* name : {".dwg", "dwg", "a.dwgx", "a.dxf", "a_dwg", "a.ba", ".bak"}) {
    EXPECT_FALSE(IsDrawingFileName(name, true)) << name;
  }
}

}  // namespace
