#pragma once
// A scratch directory in which the drawing argument is parsed and enumerated in a child
// process, with a drawing pass that only writes the paths it gets, one per line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "select/enumeration.h"
#include "select/spec_list.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

class SelectionTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(scratch.path.empty()); }

  std::string File(const std::string& name) const { return JoinPath(scratch.path, name); }

  /// Parses `argument` and enumerates the specifications in a child process, then runs
  /// `after` there; its standard output is the paths given to the drawing pass.
  ProgramResult ParseAndEnumerate(const std::string& argument,
                                  const std::function<void()>& after = {}) {
    return RunInChildProcess(scratch.path, [&] {
      std::string text = argument;
      ParseDrawingSpecs(text.data());
      EnumerateSpecs(&drawingSpecs, nullptr);
      if (after) after();
    });
  }

  ScratchDirectory scratch;
};
