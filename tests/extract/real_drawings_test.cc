// The attributed real drawings: what their one qualifying insertion holds, through the whole
// drawing pass.
#include "support/real_drawings.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>

#include "extract/drawing_pass.h"
#include "extract/extract_file_fixture.h"

namespace {

// The parameter is a drawing's file name inside the REAL folder; it picks both the file to read
// and the Z expected from it.
class RealDrawingsTest : public ExtractFileTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(RealDrawingsTest, AttributedInsertionGivesItsOneLine) {
  const std::string path = std::string("REAL/") + GetParam();
  struct stat info;
  // The link is made first because stat looks through it. Without the folder, or without this one
  // drawing, the test is skipped instead of failed.
  if (!LinkRealDrawings("REAL") || stat(path.c_str(), &info) != 0) {
    GTEST_SKIP() << "no real drawings at " << RealDrawingsFolder();
  }
  UseTemplate(
      "BL:NAME C008000\nBL:X N008003\nBL:Y N008003\nBL:Z N008003\nBL:LAYER C004000\n"
      "BL:ORIENT N008004\nBL:XSCALE N006002\nBL:YSCALE N006002\nBL:ZSCALE N006002\n"
      "BL:HANDLE C004000\nATTR2 C004000\n");
  testing::internal::CaptureStdout();
  ExtractFound(path);
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  // The expected lines differ in Z alone. The layer is 0 padded to 4 columns, 0.5236 is 30 degrees
  // in radians, and the four blanks before the final 4 are the empty handle.
  const std::string z = std::string(GetParam()) == "R26ENTS.DWG" ? "   0.000" : "   4.000";
  EXPECT_EQ("BLOCK2     2.000   2.000" + z + "0     0.5236  0.50  0.50  0.50    4   \r\n",
            Written());
}

INSTANTIATE_TEST_SUITE_P(Drawings, RealDrawingsTest,
                         ::testing::Values("R26ENTS.DWG", "R11ENTS.DWG"));

}  // namespace

namespace {

using AllRealDrawingsTest = ExtractFileTest;

// Each drawing is read to its end unharmed; in the shared collection none but the two has an
// attributed insertion.
TEST_F(AllRealDrawingsTest, EveryDrawingIsReadWithoutAMessage) {
  DIR* folder = LinkRealDrawings("REAL") ? opendir("REAL") : nullptr;
  if (folder == nullptr) GTEST_SKIP() << "no real drawings at " << RealDrawingsFolder();
  UseTemplate("BL:NAME C008000\nATTR2 C004000\n");
  const bool shared = RealDrawingsAreTheSharedCollection();
  int drawings = 0;
  while (dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    // The length is tested first: for a shorter name, such as . or .., size() - 4 would wrap and
    // substr would throw.
    if (name.size() < 4 || name.substr(name.size() - 4) != ".DWG") continue;
    const std::string path = "REAL/" + name;
    testing::internal::CaptureStdout();
    ExtractFound(path);
    EXPECT_EQ("", testing::internal::GetCapturedStdout()) << name;
    const bool attributed = name == "R26ENTS.DWG" || name == "R11ENTS.DWG";
    if (shared) {
      EXPECT_EQ(attributed ? "BLOCK2  4   \r\n" : "", Written()) << name;
    }
    // Each drawing needs an empty extract file, or its expectation would also see the lines of the
    // drawing before it.
    std::remove(extractPath.c_str());
    CloseTextOutput(&run->extractFile);
    ASSERT_TRUE(CreateTextOutput(&run->extractFile, extractPath.c_str()));
    ++drawings;
  }
  closedir(folder);
  if (shared) {
    // Without a lower bound, a folder with no matching names would pass with nothing read.
    EXPECT_GT(drawings, 300);
  }
}

}  // namespace
