#include "dos/stream_read_ahead.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dos/file_stream.h"
#include "support/scratch_tree.h"

namespace {

/// A file of 300,007 bytes of no pattern, read through two streams of 4 KiB buffers, one of them
/// read ahead: whatever the reads and seeks, both give the same bytes at the same positions.
struct ReadAheadTest : ::testing::Test {
  static constexpr int64_t kSize = 300007;
  ScratchTree tree;
  BinaryInputStream plain;
  BinaryInputStream ahead;
  StreamReadAhead readAhead;
  void SetUp() override {
    std::string content(kSize, '\0');
    std::mt19937 random(7);
    for (char& c : content) c = static_cast<char>(random());
    tree.File("big.bin", content);
    ASSERT_TRUE(OpenBinaryInput(&plain, tree.Dos("BIG.BIN").c_str(), 4096));
    ASSERT_TRUE(OpenBinaryInput(&ahead, tree.Dos("BIG.BIN").c_str(), 4096));
  }
  void TearDown() override {
    CloseBinaryInput(&ahead);
    CloseBinaryInput(&plain);
  }
  /// Seeks both streams to `position` (-1: not) and reads `count` bytes (0: one byte) from each.
  void Step(int64_t position, size_t count) {
    SCOPED_TRACE(std::to_string(position) + " " + std::to_string(count));
    if (position >= 0) {
      ASSERT_TRUE(SeekStream(&plain, position, false));
      ASSERT_TRUE(SeekStream(&ahead, position, false));
    }
    if (count == 0) {
      ASSERT_EQ(ReadStreamByte(&ahead), ReadStreamByte(&plain));
    } else {
      std::vector<unsigned char> fromPlain(count), fromAhead(count);
      ASSERT_EQ(ReadStreamBlock(&ahead, fromAhead.data(), count),
                ReadStreamBlock(&plain, fromPlain.data(), count));
      ASSERT_EQ(fromAhead, fromPlain);
    }
    ASSERT_EQ(StreamPosition(&ahead), StreamPosition(&plain));
  }
};

TEST_F(ReadAheadTest, EveryByteInTurnAndThenTheEnd) {
  ASSERT_TRUE(StartReadAhead(&ahead, &readAhead));
  for (int64_t i = 0; i <= kSize; ++i) ASSERT_NO_FATAL_FAILURE(Step(-1, 0));
  EXPECT_EQ(ReadStreamByte(&ahead), -1);
}

TEST_F(ReadAheadTest, SeeksAndSkipsAnywhereGiveTheFilesBytes) {
  ASSERT_NO_FATAL_FAILURE(Step(-1, 100));  // a buffer filled before the read-ahead starts
  ASSERT_TRUE(StartReadAhead(&ahead, &readAhead));
  // Into the buffers read ahead, across their ends, back, beyond them, past the end of the file.
  const struct {
    int64_t position;
    size_t count;
  } steps[] = {{-1, 5000},  {9000, 0},       {8191, 3},     {12289, 2}, {4000, 1},
               {-1, 20000}, {60000, 7},      {61000, 4096}, {-1, 4095}, {kSize - 2, 9},
               {kSize, 0},  {kSize + 50, 0}, {200, 0},      {-1, 8192}, {-1, 1}};
  for (const auto& step : steps) ASSERT_NO_FATAL_FAILURE(Step(step.position, step.count));
  std::mt19937 random(11);
  for (int i = 0; i < 3000; ++i) {
    const int64_t position =
        random() % 4 == 0 ? static_cast<int64_t>(random() % (kSize + 100)) : -1;
    ASSERT_NO_FATAL_FAILURE(Step(position, random() % 3 == 0 ? 0 : random() % 9000));
  }
}

TEST_F(ReadAheadTest, StoppedTheStreamReadsOnFromWhereItStands) {
  ASSERT_TRUE(StartReadAhead(&ahead, &readAhead));
  EXPECT_FALSE(StartReadAhead(&ahead, &readAhead));  // one at a time
  ASSERT_NO_FATAL_FAILURE(Step(-1, 10000));
  StopReadAhead(&readAhead);
  EXPECT_EQ(ahead.readAhead, nullptr);
  ASSERT_NO_FATAL_FAILURE(Step(-1, 30000));
  ASSERT_NO_FATAL_FAILURE(Step(5, 0));
  // Started again, and the stream closed while it reads ahead.
  ASSERT_TRUE(StartReadAhead(&ahead, &readAhead));
  ASSERT_NO_FATAL_FAILURE(Step(-1, 5000));
}

/// The process's threads, by their ids.
std::set<std::string> ThreadIds() {
  std::set<std::string> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ids.insert(entry.path().filename().string());
  return ids;
}

/// Whether the thread `id` holds SIGINT back.
bool HoldsInterrupt(const std::string& id) {
  std::ifstream status("/proc/self/task/" + id + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigBlk:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1) & 1) != 0;
  }
  return false;
}

// Started from a thread that takes interrupts, the threads reading ahead hold them back, so that
// the handler runs on the thread that writes the files.
TEST_F(ReadAheadTest, ItsThreadsHoldTheInterrupts) {
  const std::set<std::string> before = ThreadIds();
  ASSERT_TRUE(StartReadAhead(&ahead, &readAhead));
  int started = 0;
  for (const std::string& id : ThreadIds()) {
    if (before.count(id) != 0) continue;
    ++started;
    EXPECT_TRUE(HoldsInterrupt(id)) << id;
  }
  EXPECT_GE(started, kReadAheadThreads);  // a sanitizer may start one of its own meanwhile
}

TEST(ReadAheadStart, BytesInMemoryAreNotReadAhead) {
  const std::string bytes(10000, 'x');
  BinaryInputStream stream;
  ASSERT_TRUE(OpenMemoryBinaryInput(&stream, bytes.data(), 10000, 64));
  StreamReadAhead readAhead;
  EXPECT_FALSE(StartReadAhead(&stream, &readAhead));
  EXPECT_EQ(ReadStreamByte(&stream), 'x');
  CloseBinaryInput(&stream);
}

}  // namespace
