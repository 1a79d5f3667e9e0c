// The stored fuzz corpora replayed through the fuzz targets' entry functions, built here without
// libFuzzer: every input must pass its target's checks, under the sanitizers when the build has
// them. Each corpus runs in a child process, since the targets work in a scratch directory of
// their own and the drawing argument target makes it the current directory.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_harness.h"
#include "fuzz_targets.h"
#include "support/run_program.h"

namespace {

struct ReplayTarget {
  const char* corpus;  // folder under fuzz/corpus
  int (*entry)(const uint8_t*, size_t);
};

std::vector<std::string> CorpusFiles(const std::string& dir) {
  std::vector<std::string> files;
  if (DIR* listing = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(listing)) {
      if (entry->d_name[0] != '.') files.push_back(dir + "/" + entry->d_name);
    }
    closedir(listing);
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CorpusReplayTest : public testing::TestWithParam<ReplayTarget> {};

TEST_P(CorpusReplayTest, EveryStoredInputPassesTheTargetsChecks) {
  const ReplayTarget& target = GetParam();
  const std::vector<std::string> files =
      CorpusFiles(std::string(TAGSIFT_FUZZ_CORPUS) + "/" + target.corpus);
  ASSERT_FALSE(files.empty()) << "no stored corpus for " << target.corpus;
  ProgramResult result = RunInChildProcess(
      "",
      [&] {
        size_t failed = 0;
        for (const std::string& file : files) {
          const std::string bytes = FileBytes(file);
          target.entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
          for (const std::string& failure : fuzzFailures) {
            std::fprintf(stderr, "\n%s: %s\n", file.c_str(), failure.c_str());
          }
          failed += fuzzFailures.empty() ? 0 : 1;
          fuzzFailures.clear();
        }
        std::exit(failed == 0 ? 0 : 1);
      },
      600);
  EXPECT_FALSE(result.timedOut);
  // The drawing pass writes a carriage return as each drawing starts; anything else on the
  // error stream is a failed check or a sanitizer's report.
  std::string report = result.standardError;
  report.erase(std::remove(report.begin(), report.end(), '\r'), report.end());
  EXPECT_EQ(result.status, 0) << report;
  EXPECT_EQ(report, "");
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplayTest,
                         testing::Values(ReplayTarget{"drawing", FuzzDrawing},
                                         ReplayTarget{"template", FuzzTemplate},
                                         ReplayTarget{"drawing_arg", FuzzDrawingArgument}),
                         [](const testing::TestParamInfo<ReplayTarget>& info) {
                           return std::string(info.param.corpus);
                         });

}  // namespace
