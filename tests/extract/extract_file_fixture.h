#pragma once
// A test fixture with the extract file created in a scratch directory that is the current one,
// a fresh drawing context, and the run state reset.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/run_state.h"
#include "extract/classic_drawing.h"
#include "extract/drawing_context.h"
#include "extract/drawing_engine.h"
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
    extractSettings = ExtractSettings{};
  }
  /// Everything written into the extract file so far, the lines the context holds included.
  std::string Written() {
    WriteText(&extractFile, context->extractBytes.data(), context->extractBytes.size());
    context->extractBytes.clear();
    FlushTextOutput(&extractFile);
    return ReadFileContent(extractPath);
  }
  /// Runs the classic run's step for one drawing found at the DOS path `path`: the pass, its
  /// lines into the extract file and its message on standard output.
  static void ExtractFound(const std::string& path) {
    DrawingEngine engine;
    ASSERT_TRUE(StartDrawingEngine(&engine, 1));
    SubmitEnumeratedDrawing(&engine, path.c_str());
    FinishEnumeratedDrawings(&engine);
  }
  /// Reads `content` as the template, in place of any earlier one, with an empty value for each
  /// of its attribute columns.
  void UseTemplate(const std::string& content) {
    FreeTemplateFields();
    FreeAttributeFields();
    WriteFileContent("T.TXT", content);
    ASSERT_EQ(0, ReadTemplate("T.TXT"));
    context->attributeValues.assign(attributeFields.size(), AttributeValue{});
  }

  ScratchWorkingDirectory scratch;  // the files are named relative to it
  std::string extractPath;
  std::unique_ptr<DrawingContext> drawing = std::make_unique<DrawingContext>();
  DrawingContext* context = drawing.get();
};
