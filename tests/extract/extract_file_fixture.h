#pragma once
// A test fixture with the extract file of a classic run created in a scratch directory that is
// the current one, and a fresh drawing context that reads by the run's template.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "dos/host_path.h"
#include "extract/attribute_values.h"
#include "extract/drawing_context.h"
#include "extract/drawing_engine.h"
#include "run/classic_drawing.h"
#include "support/scratch_dir.h"
#include "template/template.h"

/// Gives an attribute column `text` as its value, as a matched attribute would.
inline void SetAttributeText(AttributeValue* value, const char* text) {
  std::strcpy(value->text, text);
  value->length = static_cast<uint16_t>(std::strlen(text));
}

class ExtractFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch.path.empty());
    extractPath = "EXTRACT.TXT";
    ASSERT_TRUE(CreateTextOutput(&run->extractFile, extractPath.c_str()));
    context->lineTemplate = &run->lineTemplate;
  }
  void TearDown() override { CloseTextOutput(&run->extractFile); }
  /// Everything written into the extract file so far, the lines the context holds included.
  std::string Written() {
    WriteText(&run->extractFile, context->extractBytes.data(), context->extractBytes.size());
    context->extractBytes.clear();
    FlushTextOutput(&run->extractFile);
    return ReadFileContent(extractPath);
  }
  /// Runs the classic run's step for one drawing found at the DOS path `path`, in the context's
  /// line form: the pass, its lines into the extract file and its message on standard output.
  void ExtractFound(const std::string& path) {
    run->outputFormat = context->outputFormat;
    ASSERT_TRUE(StartDrawingEngine(&run->engine, 1));
    std::string hostPath;  // as the search finds it; none: the run opens the DOS path itself
    ResolveDosPath(path.c_str(), &hostPath);
    run->Drawing(path.c_str(), hostPath);
    FinishEnumeratedDrawings(run.get());
  }
  /// Reads `content` as the template, in place of any earlier one, with an empty value for each
  /// of its attribute columns.
  void UseTemplate(const std::string& content) {
    WriteFileContent("T.TXT", content);
    CoreStatus failure;
    ASSERT_EQ(0, ReadTemplate("T.TXT", &run->lineTemplate, &failure));
    context->attributeValues.clear();
    ClearAttributeValues(context);  // made anew for the columns
  }

  ScratchWorkingDirectory scratch;  // the files are named relative to it
  std::string extractPath;
  std::unique_ptr<ClassicRun> run = std::make_unique<ClassicRun>();
  std::unique_ptr<DrawingContext> drawing = std::make_unique<DrawingContext>();
  DrawingContext* context = drawing.get();
};
