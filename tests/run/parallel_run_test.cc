// Whole runs with one worker and with several: the same screen texts, the same extract file and
// the same exit status, byte for byte, over an archive of good, damaged, other-version and
// unreadable drawings with subfolders, a folder too deep to enter, and a drawing whose lines
// pass the bound a drawing holds at once; also when a drawing cannot be opened (code 3) and
// when the extract file stops taking bytes (code 12).
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing_writer/drawing_writer.h"
#include "run/whole_program_test.h"

namespace {

/// How one run is started.
struct RunSetting {
  int jobs = 1;
  rlim_t fileSizeLimit = RLIM_INFINITY;  // the extract file stops taking bytes there
  bool asNobody = false;                 // root reads every file: an unreadable one needs a user
  std::string oldExtract;                // what the extract file holds before the run, if any
};

class ParallelRunTest : public WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    ASSERT_TRUE(WriteFileContent(File("ARCHIVE.TXT"),
                                 "BL:DWGNAME C008000\r\nBL:X N008001\r\nTAG C030000\r\n"));
    WriteArchive();
  }

  void Write(const std::string& name, const Drawing& drawing) {
    ASSERT_TRUE(WriteDrawingFile(File(name), drawing)) << name;
  }

  /// A drawing of `count` insertions, each with its TAG holding `value` and its number.
  static Drawing ManyInsertions(const std::string& value, int count) {
    Drawing drawing;
    AddBlockRecord(&drawing, "PART");
    AddLayerRecord(&drawing, "0");
    for (int i = 0; i < count; ++i) {
      AddInsert(&drawing, 0, i, 2.0, true);
      AddAttrib(&drawing, "TAG", value + " " + std::to_string(i));
      AddSeqend(&drawing);
    }
    return drawing;
  }

  /// Forty drawings of every kind over three folders, one of them with more lines than a
  /// drawing holds at once, and below them a folder whose path is too long to enter.
  void WriteArchive() {
    std::string deep = "ARCH/SUB";
    for (const char* folder : {"ARCH", "ARCH/SUB", "ARCH/SUB/MORE"}) {
      ASSERT_TRUE(MakeDirectory(File(folder)));
    }
    for (int level = 0; level < 7; ++level) {
      deep += "/DEEPDIR" + std::to_string(level);
      ASSERT_TRUE(MakeDirectory(File(deep)));
    }
    Write(deep + "/LOST.DWG", ManyInsertions("LOST", 1));
    Write("ARCH/BIG.DWG", ManyInsertions("BIG", 30000));  // 1.4 MB of lines
    const char* folders[] = {"ARCH", "ARCH/SUB", "ARCH/SUB/MORE"};
    for (int i = 0; i < 40; ++i) {
      const std::string name = std::string(folders[i % 3]) + "/D" + std::to_string(10 + i) + ".DWG";
      Drawing drawing = ManyInsertions("D" + std::to_string(i), 1 + i % 4);
      switch (i % 5) {
        case 1:
          drawing.versionString = "AC1001";
          break;
        case 2:  // damaged in the entities: the lines before the damage stand
          AddLine(&drawing, {0, 0, 0}, {1, 1, 0}).recordLength = 3;
          AddInsert(&drawing, 0, 9.0, 9.0, true);
          AddAttrib(&drawing, "TAG", "AFTER THE DAMAGE");
          AddSeqend(&drawing);
          break;
        case 3:
          if (i % 2 == 1) drawing.truncateTo = 300;  // inside the header
          break;
        default:
          break;
      }
      Write(name, drawing);
    }
  }

  /// Runs the archive's extraction as `setting` says.
  ProgramResult RunArchive(const RunSetting& setting) {
    std::vector<std::string> args = {"BIN/TAGSIFT"};
    if (!setting.asNobody) args = TagsiftCommand();  // the Windows build through its launcher
    for (const char* arg : {"ARCH\\**\\*.DWG", "ARCHIVE.TXT", "SDF", "OUT"}) args.push_back(arg);
    if (!setting.oldExtract.empty()) {
      EXPECT_TRUE(WriteFileContent(File("OUT.TXT"), setting.oldExtract));
      // Its writing to the disk under way, as after a run just before: emptying it waits for that,
      // and a run of several jobs holds its first writes back meanwhile.
      const int fd = open(File("OUT.TXT").c_str(), O_RDONLY);
      if (fd >= 0) {
        sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        close(fd);
      }
    }
    ProgramResult result = RunInChildProcess(scratch.path, [&] {
      if (setting.asNobody && geteuid() == 0 &&
          (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
        _exit(125);
      }
      rlimit limit = {setting.fileSizeLimit, setting.fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails as on a full disk
      setenv("TAGSIFT_JOBS", std::to_string(setting.jobs).c_str(), 1);
      std::vector<char*> argv;
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    });
    EXPECT_FALSE(result.timedOut);
    extract = ReadFileContent(File("OUT.TXT"));
    std::remove(File("OUT.TXT").c_str());
    return result;
  }

  /// Runs with one worker and then with several, and expects the same of each.
  ProgramResult ExpectSameWithEveryJobCount(RunSetting setting) {
    setting.jobs = 1;
    const ProgramResult one = RunArchive(setting);
    const std::string oneExtract = extract;
    for (int jobs : {2, 3, 8, 16}) {
      SCOPED_TRACE(std::to_string(jobs) + " jobs");
      setting.jobs = jobs;
      const ProgramResult many = RunArchive(setting);
      EXPECT_EQ(many.status, one.status);
      EXPECT_EQ(many.standardOutput, one.standardOutput);
      EXPECT_EQ(many.standardError, one.standardError);
      EXPECT_TRUE(extract == oneExtract) << "the extract files differ";
    }
    extract = oneExtract;
    return one;
  }

  std::string extract;  // what the last run left in its extract file
};

TEST_F(ParallelRunTest, ACompleteRunIsTheSameWithEveryNumberOfWorkers) {
  const ProgramResult result = ExpectSameWithEveryJobCount({});
  EXPECT_EQ(result.status, 0);
  // What the run is made of, so that the sameness is not that of empty runs.
  EXPECT_NE(result.standardOutput.find("C:ARCH\\SUB\\D11.DWG -- Invalid AutoCAD version"),
            std::string::npos);
  EXPECT_NE(result.standardOutput.find("C:ARCH\\SUB\\MORE\\D12.DWG -- Damaged drawing file"),
            std::string::npos);
  EXPECT_NE(result.standardOutput.find("-- Path too long, directory skipped"), std::string::npos);
  EXPECT_NE(extract.find("BIG 29999"), std::string::npos);
  EXPECT_NE(extract.find("D2 0"), std::string::npos);  // before the damage
  EXPECT_EQ(extract.find("AFTER THE DAMAGE"), std::string::npos);
  EXPECT_EQ(extract.find("LOST"), std::string::npos);
}

TEST_F(ParallelRunTest, ADrawingThatCannotBeOpenedEndsEveryRunAtTheSamePlace) {
  // As user nobody, who reads the tree, writes in its top and starts its own copy of the
  // program, but not the one drawing.
  const std::string binary = File("BIN/TAGSIFT");
  std::filesystem::create_directories(File("BIN"));
  std::filesystem::copy_file(TagsiftBinary(), binary);
  namespace fs = std::filesystem;
  const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec;
  for (const auto& entry : fs::recursive_directory_iterator(scratch.path)) {
    fs::permissions(entry, open);
  }
  ASSERT_EQ(chmod(scratch.path.c_str(), 0777), 0);
  ASSERT_EQ(chmod(File("ARCH/SUB/D14.DWG").c_str(), 0), 0);
  RunSetting setting;
  setting.asNobody = true;
  const ProgramResult result = ExpectSameWithEveryJobCount(setting);
  if (result.status == 125) GTEST_SKIP() << "root privileges cannot be dropped to user nobody";
  EXPECT_EQ(result.status, 3);
  const std::string end = "\nError opening file C:ARCH\\SUB\\D14.DWG\nERROR(3):  ";
  ASSERT_GE(result.standardOutput.size(), end.size());
  EXPECT_EQ(result.standardOutput.substr(result.standardOutput.size() - end.size()), end);
  EXPECT_NE(extract.find("BIG 29999"), std::string::npos);  // written before it
  EXPECT_EQ(extract.find("D2 0"), std::string::npos);       // found after it
}

TEST_F(ParallelRunTest, AFullDiskEndsEveryRunAtTheSamePlace) {
  RunArchive({});
  const rlim_t whole = extract.size();
  // Part way into the big drawing's lines, and among the drawings after it; into a new file, and
  // into one holding more than the run writes (emptied beside the reading with several jobs, the
  // writes held back meanwhile: one that fails ends the run where it would have been made).
  for (rlim_t limit : {whole / 2, whole - 100}) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(std::to_string(limit) + (existing ? " over an existing file" : ""));
      RunSetting setting;
      setting.fileSizeLimit = limit;
      if (existing) setting.oldExtract = std::string(whole, 'O');
      const ProgramResult result = ExpectSameWithEveryJobCount(setting);
      EXPECT_EQ(result.status, 12);
      EXPECT_NE(result.standardOutput.find("\nError writing extract file OUT.TXT\nERROR(12):  "),
                std::string::npos);
      EXPECT_LE(extract.size(), limit);
      EXPECT_FALSE(extract.empty());
      EXPECT_EQ(extract.find('O'), std::string::npos);
    }
  }
}

// Standard output and the error stream into one log: each drawing's "\r" (held back and written
// in one go when the error stream is no terminal) comes before the message about it and after
// the messages about the drawings before it, with any number of workers.
TEST(SharedLogTest, EachDrawingsReturnPrecedesItsMessageInALogOfBothStreams) {
  ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path.empty());
  ASSERT_TRUE(WriteFileContent(JoinPath(scratch.path, "TAGS.TXT"), "TAG C010000\r\n"));
  Drawing damaged = TaggedDrawing("TAG", "B");
  AddLine(&damaged, {0, 0, 0}, {1, 1, 0}).recordLength = 3;
  Drawing other = TaggedDrawing("TAG", "D");
  other.versionString = "AC1001";
  const std::pair<const char*, Drawing> drawings[] = {{"A.DWG", TaggedDrawing("TAG", "A")},
                                                      {"B.DWG", damaged},
                                                      {"C.DWG", TaggedDrawing("TAG", "C")},
                                                      {"D.DWG", other},
                                                      {"E.DWG", TaggedDrawing("TAG", "E")}};
  for (const auto& [name, drawing] : drawings) {
    ASSERT_TRUE(WriteDrawingFile(JoinPath(scratch.path, name), drawing)) << name;
  }
  const std::string expected = kTitle + "\r\r\nC:B.DWG -- Damaged drawing file\n\r\r" +
                               "\nC:D.DWG -- Invalid AutoCAD version\n\r";
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    std::vector<std::string> args = TagsiftCommand();
    for (const char* arg : {"*.DWG", "TAGS.TXT", "SDF", "OUT"}) args.push_back(arg);
    const ProgramResult result = RunInChildProcess(scratch.path, [&] {
      if (dup2(STDOUT_FILENO, STDERR_FILENO) < 0) _exit(125);
      setenv("TAGSIFT_JOBS", std::to_string(jobs).c_str(), 1);
      std::vector<char*> argv;
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, expected);
  }
}

}  // namespace
