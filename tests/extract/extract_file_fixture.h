#pragma once
// A test fixture with the extract file created on a scratch file and the run state reset.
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
    extractPath = JoinPath(scratch.path, "EXTRACT.TXT");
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
    WriteFileContent(JoinPath(scratch.path, "T.TXT"), content);
    ASSERT_EQ(0, ReadTemplate(JoinPath(scratch.path, "T.TXT").c_str()));
  }

  ScratchDirectory scratch;
  std::string extractPath;
};
