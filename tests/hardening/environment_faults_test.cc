// Faults of the environment through the whole program: an extract file whose writes fail part way
// (a file size limit, as a full disk does), a directory of ten thousand entries, and paths at the
// 79-character limit. (An unreadable drawing among readable ones is tested with the extraction
// runs, tests/run/extraction_run_test.cc; a drawing that vanishes after the search, in
// vanishing_drawing_test.cc.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/version.h"
#include "drawing_writer/drawing_writer.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

const std::string kTitle = "TAGSIFT " TAGSIFT_VERSION "\n\n";

class EnvironmentFaultsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch.path.empty());
    ASSERT_TRUE(WriteFileContent(File("TAGS.TXT"), "BL:DWGNAME C008000\r\nTAG C030000\r\n"));
  }

  std::string File(const std::string& name) const { return JoinPath(scratch.path, name); }

  /// Writes a drawing with `count` insertions, the attribute TAG of each holding `value` and
  /// its number.
  void WriteDrawing(const std::string& name, const std::string& value, int count = 1) {
    Drawing drawing;
    AddBlockRecord(&drawing, "PART");
    AddLayerRecord(&drawing, "0");
    for (int i = 0; i < count; ++i) {
      AddInsert(&drawing, 0, 1.0, 2.0, true);
      AddAttrib(&drawing, "TAG", count == 1 ? value : value + " " + std::to_string(i));
      AddSeqend(&drawing);
    }
    ASSERT_TRUE(WriteDrawingFile(File(name), drawing)) << name;
  }

  ScratchDirectory scratch;
};

/// The lines of an extract file, each without its CR LF; false in `whole` when the text does
/// not end at a line end or a line feed comes without its carriage return.
std::vector<std::string> ExtractLines(const std::string& text, bool* whole) {
  std::vector<std::string> lines;
  *whole = text.empty() || text.back() == '\n';
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    if (end == start || text[end - 1] != '\r') *whole = false;
    lines.push_back(text.substr(start, end > start ? end - start - 1 : 0));
    start = end + 1;
  }
  return lines;
}

TEST_F(EnvironmentFaultsTest, ExtractFileThatStopsTakingBytesEndsTheRunWithWholeLines) {
  // 6000 lines of 40 characters fill the extract file's buffer several times: the first write
  // that fails comes in the middle of the first drawing.
  WriteDrawing("A.DWG", "MANY", 6000);
  WriteDrawing("B.DWG", "LATER");
  const struct {
    rlim_t limit;  // bytes the extract file may grow to
    const char* what;
  } cases[] = {{100007, "part way"}, {10, "within the first line"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = TagsiftCommand();  // the Windows build through its launcher
    for (const char* arg : {"*", "TAGS.TXT", "SDF", "OUT"}) args.push_back(arg);
    ProgramResult result = RunInChildProcess(scratch.path, [&] {
      rlimit limit = {c.limit, c.limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails as on a full disk
      std::vector<char*> argv;
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    });
    // The run ends at the lost write: no later drawing is begun, and the run is no success.
    EXPECT_EQ(result.status, 12);
    EXPECT_EQ(result.standardOutput, kTitle + "\nError writing extract file OUT.TXT\nERROR(12):  ");
    EXPECT_EQ(result.standardError,
              "\rUnable to open specified output file!\n\n\nPress any key to continue....");
    const std::string extract = ReadFileContent(File("OUT.TXT"));
    EXPECT_LE(extract.size(), c.limit);
    bool whole = false;
    const std::vector<std::string> lines = ExtractLines(extract, &whole);
    EXPECT_TRUE(whole) << "the extract file ends inside a line";
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string value = "MANY " + std::to_string(i);
      EXPECT_EQ(lines[i], "A       " + value + std::string(30 - value.size(), ' '));
    }
  }
}

TEST_F(EnvironmentFaultsTest, DirectoryOfTenThousandEntriesGivesEveryDrawingOnce) {
  ASSERT_TRUE(MakeDirectory(File("BIG")));
  std::set<std::string> drawings;
  for (int i = 0; i < 10000; ++i) {
    char number[8];
    snprintf(number, sizeof number, "%04d", i % 1000);
    std::string name;
    if (i < 1000) {
      name = std::string("D") + number + ".DWG";
    } else if (i < 2000) {
      name = std::string("Floor plan ") + number + ".dwg";  // delivered under short aliases
    } else {
      name = std::string("N") + std::to_string(i) + ".TXT";
      ASSERT_TRUE(WriteFileContent(File("BIG/" + name), "not a drawing"));
      continue;
    }
    WriteDrawing("BIG/" + name, name);
    drawings.insert(name);
  }
  ProgramResult result = RunTagsiftBinary({"BIG", "TAGS.TXT", "SDF", "OUT"}, scratch.path, 300);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, kTitle);
  EXPECT_EQ(result.standardError, std::string(2000, '\r'));
  bool whole = false;
  const std::vector<std::string> lines = ExtractLines(ReadFileContent(File("OUT.TXT")), &whole);
  EXPECT_TRUE(whole);
  ASSERT_EQ(lines.size(), 2000u);
  std::set<std::string> values, names;
  for (const std::string& line : lines) {
    names.insert(line.substr(0, 8));
    std::string value = line.substr(8);
    value.erase(value.find_last_not_of(' ') + 1);
    values.insert(value);
  }
  EXPECT_EQ(values, drawings);  // each drawing once, under a name of its own
  EXPECT_EQ(names.size(), 2000u);
}

TEST_F(EnvironmentFaultsTest, PathsAtTheSeventyNineCharacterLimit) {
  // "C:", a directory of 65 characters and an 8.3 name make 79 characters, the most a DOS path
  // holds; one more character in the directory passes its limit.
  std::string dosDir, hostDir;
  for (const char* component :
       {"DDDDDDD0", "DDDDDDD1", "DDDDDDD2", "DDDDDDD3", "DDDDDDD4", "DDDDDDD5", "DDDDDDD6", "E"}) {
    dosDir += std::string(component) + "\\";
    hostDir += (hostDir.empty() ? "" : "/") + std::string(component);
    ASSERT_TRUE(MakeDirectory(File(hostDir)));
  }
  ASSERT_EQ(dosDir.size(), 65u);
  WriteDrawing(hostDir + "/NAME1234.DWG", "AT THE LIMIT");
  const std::string drawing = dosDir + "NAME1234.DWG";
  const std::string extract = "C:" + dosDir + "OUTFILE1";  // C:...\OUTFILE1.TXT, 79 characters
  ProgramResult result = RunTagsiftBinary({drawing, "TAGS.TXT", "SDF", extract}, scratch.path);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, kTitle);
  EXPECT_EQ(ReadFileContent(File(hostDir + "/OUTFILE1.TXT")),
            "NAME1234AT THE LIMIT" + std::string(18, ' ') + "\r\n");

  ASSERT_TRUE(MakeDirectory(File(hostDir + "/F")));
  const std::string deeper = dosDir + "F\\NAME1234.DWG";  // a directory of 67 characters
  ProgramResult rejected = RunTagsiftBinary({deeper, "TAGS.TXT", "SDF", "OUT"}, scratch.path);
  EXPECT_EQ(rejected.status, 3);
  EXPECT_EQ(rejected.standardError, "Can't open input file!\n\n" + std::string(11, ' ') + deeper +
                                        "\nPress any key to continue....");
}

}  // namespace
