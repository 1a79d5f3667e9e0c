// Memory that runs out on the modern command line: the run says so on the error stream in its
// own words, with no error screen and no key wait. Memory that a drawing cannot have skips that
// drawing; memory that the run itself cannot have leaves its output file as it was and ends with
// status 2. This binary fails allocations on demand through its own operator new, so it holds
// these tests only; the run is started in a child process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "drawing_writer/drawing_writer.h"
#include "run/modern_run.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

/// Which allocations fail.
enum class Failing {
  kNothing,
  kLargeBlocks,            // every block of kLargeBlock bytes or more
  kOffTheMainThread,       // every block a thread other than the run's own asks for
  kFirstOffTheMainThread,  // the first block a thread other than the run's own asks for
};

constexpr size_t kLargeBlock = size_t{1} << 20;

std::atomic<Failing> failing{Failing::kNothing};
std::atomic<bool> failedOnce{false};
thread_local bool onRunThread = false;

bool Fails(size_t size) {
  switch (failing.load(std::memory_order_relaxed)) {
    case Failing::kNothing:
      return false;
    case Failing::kLargeBlocks:
      return size >= kLargeBlock;
    case Failing::kOffTheMainThread:
      return !onRunThread;
    case Failing::kFirstOffTheMainThread:
      return !onRunThread && !failedOnce.exchange(true);
  }
  return false;
}

void* Allocate(size_t size) { return Fails(size) ? nullptr : std::malloc(size == 0 ? 1 : size); }

// The blocks of these operator new come from malloc, so free is their match.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void Release(void* block) { std::free(block); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace

void* operator new(size_t size) {
  void* block = Allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }

namespace {

class ModernOutOfMemoryTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch.path.empty());
    ASSERT_TRUE(MakeDirectory(File("archive")));
    // More drawings than the engine holds at once with two workers.
    for (char name = 'a'; name <= 'h'; ++name) {
      const std::string path = std::string("archive/") + name + ".dwg";
      ASSERT_TRUE(WriteDrawingFile(File(path), TaggedDrawing("TAG", std::string(1, name))));
    }
    ASSERT_TRUE(WriteFileContent(File("T.TXT"), "BL:NAME C008000\r\nTAG C010000\r\n"));
    ASSERT_TRUE(WriteFileContent(File("out.csv"), "the old one\n"));
  }

  std::string File(const std::string& name) const { return JoinPath(scratch.path, name); }

  /// Runs the modern command line with `arguments` in a child process, the allocations that
  /// `mode` names failing from its start.
  ProgramResult Run(Failing mode, std::vector<std::string> arguments) {
    ProgramResult result = RunInChildProcess(scratch.path, [&] {
      std::vector<char*> argv = {const_cast<char*>("tagsift")};
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      onRunThread = true;
      failedOnce = false;
      failing = mode;
      const int status = RunModernCommandLine(static_cast<int>(argv.size() - 1), argv.data());
      failing = Failing::kNothing;
      std::exit(status);
    });
    EXPECT_FALSE(result.timedOut);
    return result;
  }

  ScratchDirectory scratch;
};

// A template line too long for the memory ends the run before any drawing is looked for.
TEST_F(ModernOutOfMemoryTest, ATemplateTooLargeEndsTheRun) {
  ASSERT_TRUE(WriteFileContent(File("T.TXT"), std::string(2 * kLargeBlock, 'T') + " C010000\r\n"));
  const ProgramResult result =
      Run(Failing::kLargeBlocks, {"-t", "T.TXT", "-o", "out.csv", "archive"});
  EXPECT_EQ(2, result.status);
  EXPECT_EQ("", result.standardOutput);
  EXPECT_EQ("tagsift: not enough memory; nothing written\n", result.standardError);
  EXPECT_EQ("the old one\n", ReadFileContent(File("out.csv")));
}

// A drawing that the workers have no memory to read is skipped, reported, and the run goes on
// with the others; it ends with status 1.
TEST_F(ModernOutOfMemoryTest, ADrawingWithoutTheMemoryToReadItIsSkipped) {
  std::string skipped;
  for (char name = 'a'; name <= 'h'; ++name) {
    skipped +=
        std::string("tagsift: archive/") + name + ".dwg: not enough memory to read it; skipped\n";
  }
  {
    SCOPED_TRACE("every drawing");
    const ProgramResult result = Run(Failing::kOffTheMainThread,
                                     {"-j", "2", "-q", "-t", "T.TXT", "-o", "out.csv", "archive"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(skipped +
                  "tagsift: warning: T.TXT:2: tag TAG matched no attribute in any drawing\n"
                  "tagsift: warning: no line written: no insertion has an attribute with a tag of "
                  "the template\n"
                  "tagsift: warning: out.csv is left as it was, as no line was written\n",
              result.standardError);
    EXPECT_EQ("the old one\n", ReadFileContent(File("out.csv")));
  }
  {
    SCOPED_TRACE("one drawing");
    const ProgramResult result = Run(Failing::kFirstOffTheMainThread,
                                     {"-j", "2", "-q", "-t", "T.TXT", "-o", "-", "archive"});
    EXPECT_EQ(1, result.status);
    // Which drawing a worker takes first is the workers' race: the report names it, and the
    // extract has every other drawing's line.
    const std::string said = ".dwg: not enough memory to read it; skipped\n";
    const size_t at = result.standardError.find(said);
    ASSERT_NE(at, std::string::npos) << result.standardError;
    ASSERT_GE(at, 1u);
    const char name = result.standardError[at - 1];
    EXPECT_EQ(std::string("tagsift: archive/") + name + said, result.standardError);
    std::string expected = "BL:NAME,TAG\r\n";
    for (char other = 'a'; other <= 'h'; ++other) {
      if (other != name) expected += std::string("PART,") + other + "\r\n";
    }
    EXPECT_EQ(expected, result.standardOutput);
  }
}

}  // namespace
