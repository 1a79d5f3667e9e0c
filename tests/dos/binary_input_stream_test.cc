/*
 * Checks buffered binary input through byte reads, block reads, seeks, in-place memory streams and
 * streams that share a handle. The fixture's file has bytes that follow from their offsets, which
 * lets a test compute what a position must deliver. Reads and seeks act on one position per
 * stream, which the tests compare along with the bytes. Overwriting the open file tells a byte
 * served from the buffer from one read again. The open tests use files of their own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dos/file_stream.h"
#include "support/scratch_tree.h"

namespace {

/// A file of 1000 bytes, byte i being i % 251, read through a 64-byte buffer.
struct BinaryStreamTest : ::testing::Test {
  ScratchTree tree;
  BinaryInputStream stream;
  void SetUp() override {
    std::string content;
    // The period 251 is no multiple of the 64-byte buffer, so a fill that is off by whole buffers
    // gives wrong values; with a period of 256, one off by four buffers would pass.
    for (int i = 0; i < 1000; ++i) content += static_cast<char>(i % 251);
    tree.File("data.bin", content);
    ASSERT_TRUE(OpenBinaryInput(&stream, tree.Dos("DATA.BIN").c_str(), 64));
  }
  void TearDown() override { CloseBinaryInput(&stream); }
  /// Overwrites the file's bytes at `position` with 0xEE, behind the stream's back.
  void Overwrite(int64_t position, size_t count) {
    int fd = open(tree.Host("data.bin").c_str(), O_WRONLY);
    std::vector<unsigned char> bytes(count, 0xEE);
    ASSERT_EQ(pwrite(fd, bytes.data(), count, position), static_cast<ssize_t>(count));
    close(fd);
  }
};

TEST_F(BinaryStreamTest, ReadsEveryByteThenReportsTheEnd) {
  EXPECT_EQ(stream.fileSize, 1000);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(ReadStreamByte(&stream), i % 251) << i;
  EXPECT_EQ(ReadStreamByte(&stream), -1);
  EXPECT_EQ(ReadStreamByte(&stream), -1);
  EXPECT_EQ(StreamPosition(&stream), 1000);
}

TEST_F(BinaryStreamTest, ASeekInsideTheBufferDoesNotReadAgain) {
  ASSERT_EQ(ReadStreamByte(&stream), 0);  // fills bytes 0 to 63
  Overwrite(0, 200);
  ASSERT_TRUE(SeekStream(&stream, 40, false));
  EXPECT_EQ(ReadStreamByte(&stream), 40);
  // The read at 40 left the position at 41, and 41 - 30 = 11 is still inside the buffer.
  ASSERT_TRUE(SeekStream(&stream, -30, true));
  EXPECT_EQ(StreamPosition(&stream), 11);
  EXPECT_EQ(ReadStreamByte(&stream), 11);
  // Outside the buffer the file is read again and shows the new bytes.
  ASSERT_TRUE(SeekStream(&stream, 100, false));
  EXPECT_EQ(ReadStreamByte(&stream), 0xEE);
  RewindStream(&stream);
  EXPECT_EQ(StreamPosition(&stream), 0);
  EXPECT_EQ(ReadStreamByte(&stream), 0xEE);
}

TEST_F(BinaryStreamTest, ANegativeResultLeavesThePositionUnchanged) {
  ASSERT_TRUE(SeekStream(&stream, 10, false));
  EXPECT_FALSE(SeekStream(&stream, -11, true));
  EXPECT_FALSE(SeekStream(&stream, -1, false));
  // INT64_MIN + 10 is negative without overflowing, whereas negating the offset to compare it
  // would overflow.
  EXPECT_FALSE(SeekStream(&stream, INT64_MIN, true));
  EXPECT_EQ(StreamPosition(&stream), 10);
  EXPECT_EQ(ReadStreamByte(&stream), 10);
}

TEST_F(BinaryStreamTest, ThePositionMayLieBeyondTheEnd) {
  ASSERT_TRUE(SeekStream(&stream, 5000, false));
  EXPECT_EQ(ReadStreamByte(&stream), -1);
  unsigned char block[8];
  EXPECT_EQ(ReadStreamBlock(&stream, block, sizeof block), 0u);
  // The failed reads must not move the position: 5000 - 4010 = 990, whose byte is 990 - 3 * 251 =
  // 237.
  ASSERT_TRUE(SeekStream(&stream, -4010, true));
  EXPECT_EQ(ReadStreamByte(&stream), 990 % 251);
}

TEST_F(BinaryStreamTest, BlocksOfEverySizeDeliverTheRightBytesAndStopAtTheEnd) {
  // Sizes just below, at and above the 64-byte buffer, and one of several buffers. From 960 only
  // 40 bytes remain, so a count of 63 gives 40 bytes and the byte read after it gives -1.
  for (size_t count : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{500}}) {
    for (int64_t start : {0, 30, 960}) {
      ASSERT_TRUE(SeekStream(&stream, start, false));
      std::vector<unsigned char> block(count, 0);
      size_t expected = std::min<size_t>(count, static_cast<size_t>(1000 - start));
      ASSERT_EQ(ReadStreamBlock(&stream, block.data(), count), expected) << count << "@" << start;
      for (size_t i = 0; i < expected; ++i) {
        ASSERT_EQ(block[i], (start + static_cast<int64_t>(i)) % 251) << count << "@" << start;
      }
      EXPECT_EQ(StreamPosition(&stream), start + static_cast<int64_t>(expected));
      // Byte reads carry on right behind the block.
      EXPECT_EQ(ReadStreamByte(&stream),
                expected + start < 1000 ? static_cast<int>((start + expected) % 251) : -1);
    }
  }
}

// A stream that reads bytes in memory in place (its buffer is the bytes) gives what a buffered
// file stream gives, through seeks past the end and back and reads across the end, and never
// writes to the bytes.
TEST_F(BinaryStreamTest, BytesReadInPlaceGiveWhatTheFileGives) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i % 251);
  const std::string original = bytes;
  BinaryInputStream inPlace;
  // The stream reads straight from this string, so the string must not be resized or destroyed
  // while the stream is open.
  ASSERT_TRUE(OpenInPlaceBinaryInput(&inPlace, bytes.data(), static_cast<int64_t>(bytes.size())));
  struct Step {
    int64_t seekTo;  // -1: no seek
    size_t block;    // 0: one byte
  };
  // The position carries over between steps: {-1, 300} follows the byte read at 100 and so covers
  // 101 to 400, while {990, 20} gets only 10 bytes.
  const Step steps[] = {{-1, 0},   {990, 20}, {5000, 0}, {100, 0},  {-1, 300},
                        {1000, 0}, {999, 4},  {0, 1000}, {2000, 8}, {500, 0}};
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.seekTo) + " " + std::to_string(step.block));
    if (step.seekTo >= 0) {
      ASSERT_TRUE(SeekStream(&stream, step.seekTo, false));
      ASSERT_TRUE(SeekStream(&inPlace, step.seekTo, false));
    }
    if (step.block == 0) {
      EXPECT_EQ(ReadStreamByte(&inPlace), ReadStreamByte(&stream));
    } else {
      // Both start zeroed, so comparing whole vectors after a short read also covers the bytes
      // past its end.
      std::vector<unsigned char> fromFile(step.block), fromMemory(step.block);
      EXPECT_EQ(ReadStreamBlock(&inPlace, fromMemory.data(), step.block),
                ReadStreamBlock(&stream, fromFile.data(), step.block));
      EXPECT_EQ(fromMemory, fromFile);
    }
    EXPECT_EQ(StreamPosition(&inPlace), StreamPosition(&stream));
  }
  BinaryInputStream shared;
  ASSERT_TRUE(ShareBinaryInput(&shared, inPlace, 64));
  ASSERT_TRUE(SeekStream(&shared, 300, false));
  EXPECT_EQ(ReadStreamByte(&shared), 300 % 251);
  CloseBinaryInput(&shared);
  CloseBinaryInput(&inPlace);
  EXPECT_EQ(bytes, original);
}

TEST(BinaryStreamOpen, FailuresLeaveNothingOpenAndTellWhy) {
  ScratchTree tree;
  tree.Directory("DIR.DWG");
  tree.Fifo("PIPE.DWG");
  tree.File("EMPTY.DWG");
  BinaryInputStream stream;
  EXPECT_FALSE(OpenBinaryInput(&stream, tree.Dos("MISSING.DWG").c_str(), 64));
  EXPECT_STREQ(OpenErrorText(), strerror(ENOENT));
  EXPECT_EQ(stream.handle, -1);
  EXPECT_FALSE(OpenBinaryInput(&stream, tree.Dos("DIR.DWG").c_str(), 64));
  EXPECT_STREQ(OpenErrorText(), strerror(EISDIR));
  EXPECT_FALSE(OpenBinaryInput(&stream, tree.Dos("PIPE.DWG").c_str(), 64));  // must not block
  EXPECT_FALSE(OpenBinaryInput(&stream, tree.Dos("EMPTY.DWG").c_str(), 0));
  // The same empty file opens once the buffer size is not 0, so the failure above came from the
  // size; an empty file is at its end from the start.
  ASSERT_TRUE(OpenBinaryInput(&stream, tree.Dos("empty.dwg").c_str(), 64));
  EXPECT_EQ(ReadStreamByte(&stream), -1);
  CloseBinaryInput(&stream);
  CloseBinaryInput(&stream);  // closing twice is harmless
}

TEST(BinaryStreamOpen, StreamsSharingOneHandleKeepTheirOwnPositions) {
  ScratchTree tree;
  tree.File("plan.dwg", "ABCDEFGH");
  BinaryInputStream streams[3];
  ASSERT_TRUE(OpenBinaryInput(&streams[0], tree.Dos("PLAN.DWG").c_str(), 4));
  ASSERT_TRUE(ShareBinaryInput(&streams[1], streams[0], 4));
  ASSERT_TRUE(ShareBinaryInput(&streams[2], streams[0], 2));
  EXPECT_EQ(8, streams[2].fileSize);
  // One handle has one file offset in the system, so these interleaved reads come out right only
  // if each stream keeps its own position: 6 gives G, 3 gives D, and the first stream goes on from
  // A to B.
  SeekStream(&streams[1], 6, false);
  SeekStream(&streams[2], 3, false);
  EXPECT_EQ(ReadStreamByte(&streams[0]), 'A');
  EXPECT_EQ(ReadStreamByte(&streams[1]), 'G');
  EXPECT_EQ(ReadStreamByte(&streams[2]), 'D');
  EXPECT_EQ(ReadStreamByte(&streams[0]), 'B');
  // Closing a sharing stream leaves the handle to its owner.
  CloseBinaryInput(&streams[1]);
  CloseBinaryInput(&streams[2]);
  char rest[6] = {};
  // Six bytes exceed the 4-byte buffer, so the file must be read here, which fails if a sharing
  // stream closed the handle.
  EXPECT_EQ(6u, ReadStreamBlock(&streams[0], rest, sizeof rest));
  EXPECT_EQ(0, std::memcmp(rest, "CDEFGH", 6));
  CloseBinaryInput(&streams[0]);
  EXPECT_FALSE(ShareBinaryInput(&streams[1], streams[0], 4));  // nothing open to share
}

}  // namespace
