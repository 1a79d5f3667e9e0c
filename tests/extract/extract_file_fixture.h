#pragma once
// A test fixture with the extract file created in a scratch directory that is the current one,
// and the run state reset.
#include <gtest/gtest.h>

#include <string>

#include "base/run_state.h"
#include "extract/insert_snapshot.h"
#include "extract/name_index.h"
#include "support/scratch_dir.h"
#include "template/template.h"

class ExtractFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRunState();
    ASSERT_FALSE(scratch.path.empty());
    extractPath = "EXTRACT.TXT";
    ASSERT_TRUE(CreateTextOutput(&extractFile, extractPath.c_str()));
  }
  void TearDown() override {
    CloseTextOutput(&extractFile);
    ResetRunState();
  }
  static void ResetRunState() {
    FreeTemplateFields();
    FreeAttributeFields();
    FreeNameIndexList(&blockNames);
    FreeNameIndexList(&layerNames);
    extractSettings = ExtractSettings{};
    insertSnapshot = InsertSnapshot{};
  }
  /// Everything written into the extract file so far.
  std::string Written() {
    FlushTextOutput(&extractFile);
    return ReadFileContent(extractPath);
  }
  /// Reads `content` as the template, in place of any earlier one.
  void UseTemplate(const std::string& content) {
    FreeTemplateFields();
    FreeAttributeFields();
    WriteFileContent("T.TXT", content);
    ASSERT_EQ(0, ReadTemplate("T.TXT"));
  }

  ScratchWorkingDirectory scratch;  // the files are named relative to it
  std::string extractPath;
};
