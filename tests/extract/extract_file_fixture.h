#pragma once
// A test fixture with the extract file created on a scratch file and the run state reset.
#include <gtest/gtest.h>

#include <string>

#include "extract/insert_snapshot.h"
#include "extract/name_index.h"
#include "run/run_state.h"
#include "template/scratch_files.h"
#include "template/template.h"

class ExtractFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRunState();
    extractPath = scratch.File("EXTRACT.TXT");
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
    return ReadFileBytes(extractPath);
  }
  /// Reads `content` as the template, in place of any earlier one.
  void UseTemplate(const std::string& content) {
    FreeTemplateFields();
    FreeAttributeFields();
    WriteFileBytes(scratch.File("T.TXT"), content);
    ASSERT_EQ(0, ReadTemplate(scratch.File("T.TXT").c_str()));
  }

  ScratchDir scratch;
  std::string extractPath;
};
