// Every real drawing damaged in two ways, through the whole program: cut at every 97th byte, and
// with 200 single-byte changes at random places (a fixed seed per drawing). The variants of one
// drawing go into a scratch directory under 8.3 names and one run takes them all, each drawing
// still read on its own. Every run must end by itself with status 0, report each variant at most
// as damaged or of an unknown version, show no sanitizer report, and leave an extract file of
// whole CR LF lines. The time limit of a run only detects a hang: the work of each drawing is
// bounded by its size. A sample of the same variants goes through dwgdump.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/version.h"
#include "support/real_drawings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

constexpr size_t kCutStep = 97;
constexpr int kChangesPerDrawing = 200;
constexpr int kShards = 8;  // the drawings are spread over this many tests, for ctest -j

// Every block field and the tags the attributed real drawings use.
constexpr char kTemplate[] =
    "BL:DWGNAME C008000\r\nBL:NAME C010000\r\nBL:HANDLE C016000\r\nBL:X N012004\r\n"
    "BL:LAYER C010000\r\nBL:ZEXTRUDE N008003\r\nATTR1 C010000\r\nATTR2 C010000\r\n"
    "ATTR3 N010002\r\n";

std::vector<std::string> RealDrawings() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(RealDrawingsFolder().c_str())) {
    while (const dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".DWG") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct Variant {
  std::string name;  // 8.3, e.g. "C0000097.DWG" (cut at 97) or "F017.DWG" (change 17)
  std::string bytes;
};

std::vector<Variant> Variants(const std::string& drawing, unsigned seed) {
  std::vector<Variant> variants;
  char name[32];
  for (size_t cut = kCutStep; cut < drawing.size(); cut += kCutStep) {
    std::snprintf(name, sizeof name, "C%07zu.DWG", cut);
    variants.push_back({name, drawing.substr(0, cut)});
  }
  std::mt19937 random(seed);
  for (int change = 0; change < kChangesPerDrawing && !drawing.empty(); ++change) {
    std::string bytes = drawing;
    const size_t at = random() % bytes.size();
    bytes[at] = static_cast<char>(bytes[at] ^ (1 + random() % 255));
    std::snprintf(name, sizeof name, "F%03d.DWG", change);
    variants.push_back({name, bytes});
  }
  return variants;
}

/// What the drawing pass may say about a damaged variant, and nothing else.
bool OnlyDamageReports(const std::string& output) {
  for (size_t at = 0; at < output.size();) {
    if (output[at] != '\n') return false;
    const size_t end = output.find('\n', at + 1);
    if (end == std::string::npos) return false;
    const std::string line = output.substr(at + 1, end - at - 1);
    const bool known = line.rfind("C:", 0) == 0 &&
                       (line.find(".DWG -- Damaged drawing file") != std::string::npos ||
                        line.find(".DWG -- Invalid AutoCAD version") != std::string::npos);
    if (!known) return false;
    at = end + 1;
  }
  return true;
}

bool WholeLines(const std::string& text) {
  if (text.empty()) return true;
  if (text.back() != '\n') return false;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    if (at == 0 || text[at - 1] != '\r') return false;
  }
  return true;
}

class DamagedDrawingsTest : public testing::TestWithParam<int> {};

TEST_P(DamagedDrawingsTest, EveryCutAndChangedDrawingEndsCleanly) {
  const std::vector<std::string> drawings = RealDrawings();
  if (drawings.empty()) GTEST_SKIP() << "no drawings in " << RealDrawingsFolder();
  const int shard = GetParam();
  for (size_t index = static_cast<size_t>(shard); index < drawings.size(); index += kShards) {
    const std::string& drawingName = drawings[index];
    SCOPED_TRACE(drawingName);
    const std::string drawing = ReadFileContent(RealDrawingsFolder() + "/" + drawingName);
    ASSERT_FALSE(drawing.empty());
    ScratchDirectory scratch;
    ASSERT_FALSE(scratch.path.empty());
    ASSERT_TRUE(WriteFileContent(JoinPath(scratch.path, "TAGS.TXT"), kTemplate));
    const std::vector<Variant> variants = Variants(drawing, 1000u + static_cast<unsigned>(index));
    for (const Variant& variant : variants) {
      ASSERT_TRUE(WriteFileContent(JoinPath(scratch.path, variant.name), variant.bytes));
    }
    ProgramResult result = RunTagsiftBinary({"*.DWG", "TAGS.TXT", "SDF", "OUT"}, scratch.path, 300);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.standardError.substr(0, 4000);
    // One carriage return as each drawing starts; a sanitizer's report would stand here too.
    EXPECT_EQ(result.standardError, std::string(variants.size(), '\r'))
        << result.standardError.substr(0, 4000);
    const std::string title = "TAGSIFT " TAGSIFT_VERSION "\n\n";
    ASSERT_EQ(result.standardOutput.substr(0, title.size()), title);
    EXPECT_TRUE(OnlyDamageReports(result.standardOutput.substr(title.size())))
        << result.standardOutput.substr(0, 4000);
    EXPECT_TRUE(WholeLines(ReadFileContent(JoinPath(scratch.path, "OUT.TXT"))));
    if (HasFailure()) return;
  }
}

/// Whether every line of `output` is one JSON object without raw control characters.
bool JsonLinesOnly(const std::string& output) {
  size_t start = 0;
  for (size_t end = output.find('\n'); end != std::string::npos; end = output.find('\n', start)) {
    const std::string line = output.substr(start, end - start);
    if (line.size() < 2 || line.front() != '{' || line.back() != '}') return false;
    for (unsigned char c : line) {
      if (c < 0x20) return false;
    }
    start = end + 1;
  }
  return start == output.size();
}

// dwgdump reads one drawing per run, so it takes every twentieth variant of every third drawing.
TEST_P(DamagedDrawingsTest, DwgdumpPrintsJsonLinesForEveryDamagedDrawing) {
  const std::vector<std::string> drawings = RealDrawings();
  if (drawings.empty()) GTEST_SKIP() << "no drawings in " << RealDrawingsFolder();
  ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string path = JoinPath(scratch.path, "DAMAGED.DWG");
  for (size_t index = static_cast<size_t>(GetParam()) * 3; index < drawings.size();
       index += 3 * kShards) {
    SCOPED_TRACE(drawings[index]);
    const std::string drawing = ReadFileContent(RealDrawingsFolder() + "/" + drawings[index]);
    const std::vector<Variant> variants = Variants(drawing, 1000u + static_cast<unsigned>(index));
    for (size_t v = 0; v < variants.size(); v += 20) {
      SCOPED_TRACE(variants[v].name);
      ASSERT_TRUE(WriteFileContent(path, variants[v].bytes));
      ProgramResult result = RunProgram({DWGDUMP_BINARY, path}, scratch.path, 60);
      ASSERT_FALSE(result.timedOut);
      // 0 read, 2 unknown version, 3 damaged header, 4 damaged table; 1 only for no file.
      EXPECT_TRUE(result.status == 0 || result.status == 2 || result.status == 3 ||
                  result.status == 4)
          << result.status;
      // At most its own one-line diagnosis; a sanitizer's report would stand here too.
      const std::string& diagnosis = result.standardError;
      EXPECT_TRUE(diagnosis.empty() || (diagnosis.rfind("dwgdump: " + path + ": ", 0) == 0 &&
                                        diagnosis.find('\n') == diagnosis.size() - 1))
          << diagnosis.substr(0, 4000);
      EXPECT_TRUE(JsonLinesOnly(result.standardOutput)) << result.standardOutput.substr(0, 2000);
      if (HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, DamagedDrawingsTest, testing::Range(0, kShards));

}  // namespace
