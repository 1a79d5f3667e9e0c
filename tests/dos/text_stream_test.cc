#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos/file_stream.h"
#include "support/scratch_tree.h"

namespace {

/// Every piece ReadTextLine delivers from a file holding `content`, with a line buffer of `size`.
std::vector<std::string> ReadPieces(const std::string& content, int size) {
  ScratchTree tree;
  tree.File("t.txt", content);
  TextInputStream stream;
  EXPECT_TRUE(OpenTextInput(&stream, tree.Dos("T.TXT").c_str()));
  std::vector<std::string> pieces;
  std::vector<char> line(static_cast<size_t>(size));
  for (int count; (count = ReadTextLine(&stream, line.data(), size)) > 0;) {
    EXPECT_EQ(static_cast<size_t>(count), strlen(line.data()));
    pieces.push_back(line.data());
  }
  EXPECT_EQ(ReadTextLine(&stream, line.data(), size), 0);
  CloseTextInput(&stream);
  return pieces;
}

using Pieces = std::vector<std::string>;

TEST(TextInput, DropsCarriageReturnsAndEndsAtCtrlZ) {
  EXPECT_EQ(ReadPieces("BL:NAME C008000\r\nTAG C010000\r\n", 256),
            (Pieces{"BL:NAME C008000\n", "TAG C010000\n"}));
  EXPECT_EQ(ReadPieces("A\rB\r\r\nC", 256), (Pieces{"AB\n", "C"}));
  EXPECT_EQ(ReadPieces("A\r\nB\x1a\r\nC\r\n", 256), (Pieces{"A\n", "B"}));
  EXPECT_EQ(ReadPieces("\x1a"
                       "A\n",
                       256),
            Pieces{});
  EXPECT_EQ(ReadPieces("", 256), Pieces{});
  EXPECT_EQ(ReadPieces("\n\n", 256), (Pieces{"\n", "\n"}));
}

TEST(TextInput, TakesAtMostSizeMinusOneCharactersAtATime) {
  EXPECT_EQ(ReadPieces("ABCDEFG\n", 4), (Pieces{"ABC", "DEF", "G\n"}));
  EXPECT_EQ(ReadPieces("ABC\nDE", 4), (Pieces{"ABC", "\n", "DE"}));
  // A line much longer than the stream's own buffer, with carriage returns across its refills.
  std::string longLine;
  for (int i = 0; i < 10000; ++i) longLine += (i % 7 == 0) ? '\r' : static_cast<char>('a' + i % 26);
  std::string expected;
  for (char c : longLine) {
    if (c != '\r') expected += c;
  }
  Pieces pieces = ReadPieces(longLine + "\r\n", 256);
  std::string joined;
  for (const std::string& piece : pieces) {
    EXPECT_LE(piece.size(), 255u);
    joined += piece;
  }
  EXPECT_EQ(joined, expected + "\n");
  EXPECT_EQ(pieces[0].size(), 255u);
}

TEST(TextInput, AMissingFileFailsWithTheSystemsReason) {
  TextInputStream stream;
  EXPECT_FALSE(OpenTextInput(&stream, "C:\\no\\such\\dir\\T.TXT"));
  EXPECT_STREQ(OpenErrorText(), strerror(ENOENT));
}

TEST(TextOutput, WritesLineFeedsAsCarriageReturnLineFeed) {
  ScratchTree tree;
  TextOutputStream stream;
  ASSERT_TRUE(CreateTextOutput(&stream, tree.Dos("OUT.TXT").c_str()));
  WriteText(&stream, "A\nB", 3);
  WriteText(&stream, "\n\n", 2);
  WriteTextFormatted(&stream, "%-5s|%6.2f\n", "X", 1.5);
  ASSERT_TRUE(CloseTextOutput(&stream));
  EXPECT_EQ(tree.Read("OUT.TXT"), "A\r\nB\r\n\r\nX    |  1.50\r\n");
}

TEST(TextOutput, LongTextsPassThroughTheBufferWhole) {
  ScratchTree tree;
  std::string line(100000, 'x');
  line += '\n';
  TextOutputStream stream;
  ASSERT_TRUE(CreateTextOutput(&stream, tree.Dos("big.txt").c_str()));
  for (int i = 0; i < 3; ++i) WriteText(&stream, line.data(), line.size());
  WriteTextFormatted(&stream, "%*d\n", 3000, 7);
  ASSERT_TRUE(CloseTextOutput(&stream));
  std::string expectedLine = std::string(100000, 'x') + "\r\n";
  EXPECT_EQ(tree.Read("big.txt"),
            expectedLine + expectedLine + expectedLine + std::string(2999, ' ') + "7\r\n");
}

// A full buffer goes to the file up to its last line end; the part line waits for its end.
TEST(TextOutput, AFullBufferIsHandedToTheFileInWholeLines) {
  ScratchTree tree;
  const std::string line = std::string(98, 'x') + "\n";  // 100 bytes in the file
  TextOutputStream stream;
  ASSERT_TRUE(CreateTextOutput(&stream, tree.Dos("LINES.TXT").c_str()));
  for (int i = 0; i < 700; ++i) WriteText(&stream, line.data(), line.size());
  EXPECT_EQ(tree.Read("LINES.TXT").size(), 65500u);  // 655 lines; the buffer holds 65536 bytes
  ASSERT_TRUE(CloseTextOutput(&stream));
  EXPECT_EQ(tree.Read("LINES.TXT").size(), 70000u);
}

// Lines handed over many at once reach the file in the writes that the buffer would make of them
// a byte at a time: at the same points, in whole lines; also lines longer than the buffer, pieces
// that begin or end inside a line, and pieces that fill the buffer exactly.
TEST(TextOutput, ManyLinesAtOnceAreWrittenAsTheBufferWouldWriteThem) {
  constexpr size_t kBuffer = 65536;
  std::string mixed;  // lines of many lengths, one longer than the buffer
  for (int i = 0; i < 4000; ++i) {
    mixed += std::string(1 + (i * 37) % 200, static_cast<char>('a' + i % 26)) + "\r\n";
    if (i == 1500) mixed += std::string(70000, '-') + "\r\n";
  }
  std::string even;  // lines of 64 bytes: the buffer ends at a line end
  for (int i = 0; i < 8000; ++i) even += std::string(62, static_cast<char>('a' + i % 26)) + "\r\n";
  std::string longLine;  // short lines, then one three times the buffer's size
  for (int i = 0; i < 10; ++i) longLine += std::string(98, 'x') + "\r\n";
  longLine += std::string(3 * kBuffer, '-') + "\r\n" + even.substr(0, 640);
  std::vector<size_t> scattered;  // piece sizes around the buffer's, in a fixed muddle
  const size_t sizes[] = {1, 7, 100, 5000, kBuffer - 1, kBuffer, kBuffer + 1, 70001, 2 * kBuffer};
  for (size_t i = 0; i < 60; ++i) scattered.push_back(sizes[(i * 5 + i / 9) % std::size(sizes)]);
  const struct {
    const std::string* lines;
    std::vector<size_t> pieces;
  } cases[] = {
      {&mixed, {10, 150000, 1, kBuffer, kBuffer + 1, 3, 200000, 1000000}},
      {&mixed, scattered},
      {&longLine, {1010, 200000}},  // the buffer ends inside a line longer than itself
      {&even, {3 * kBuffer, 1, 2 * kBuffer + 5, kBuffer - 6, 2 * kBuffer, 1000000}},
  };
  for (const auto& [lines, pieces] : cases) {
    ScratchTree tree;
    TextOutputStream atOnce, byteByByte;
    ASSERT_TRUE(CreateTextOutput(&atOnce, tree.Dos("ONCE.TXT").c_str()));
    ASSERT_TRUE(CreateTextOutput(&byteByByte, tree.Dos("BYTES.TXT").c_str()));
    size_t at = 0;
    for (const size_t piece : pieces) {
      const size_t count = std::min(piece, lines->size() - at);
      const std::string bytes = lines->substr(at, count);  // nothing of the lines before it
      WriteTextLines(&atOnce, bytes.data(), count);
      for (size_t byte = 0; byte < count; ++byte)
        WriteTextLines(&byteByByte, &(*lines)[at + byte], 1);
      at += count;
      EXPECT_EQ(tree.Read("ONCE.TXT").size(), tree.Read("BYTES.TXT").size()) << "after " << at;
    }
    WriteTextLines(&atOnce, lines->data() + at, lines->size() - at);
    WriteTextLines(&byteByByte, lines->data() + at, lines->size() - at);
    ASSERT_TRUE(CloseTextOutput(&atOnce));
    ASSERT_TRUE(CloseTextOutput(&byteByByte));
    EXPECT_TRUE(tree.Read("ONCE.TXT") == *lines);
    EXPECT_TRUE(tree.Read("BYTES.TXT") == *lines);
  }
}

TEST(TextOutput, CreatingReplacesAnEntryThatMatchesWithoutRegardToCase) {
  ScratchTree tree;
  tree.File("report.txt", "old content that is longer");
  TextOutputStream stream;
  ASSERT_TRUE(CreateTextOutput(&stream, tree.Dos("REPORT.TXT").c_str()));
  WriteText(&stream, "new\n", 4);
  ASSERT_TRUE(CloseTextOutput(&stream));
  EXPECT_EQ(tree.Read("report.txt"), "new\r\n");
  EXPECT_NE(access(tree.Host("REPORT.TXT").c_str(), F_OK), 0);
}

TEST(TextOutput, AFailedWriteIsReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TextOutputStream stream;
  ASSERT_TRUE(CreateTextOutput(&stream, "C:\\DEV\\FULL"));
  WriteText(&stream, "line\n", 5);
  EXPECT_FALSE(FlushTextOutput(&stream));
  EXPECT_FALSE(CloseTextOutput(&stream));
}

TEST(TextOutput, CreationFailsWhereTheDirectoryIsMissingOrAFifoHasNoReader) {
  ScratchTree tree;
  tree.Fifo("PIPE.TXT");
  TextOutputStream stream;
  EXPECT_FALSE(CreateTextOutput(&stream, tree.Dos("MISSING\\OUT.TXT").c_str()));
  EXPECT_STREQ(OpenErrorText(), strerror(ENOENT));
  EXPECT_FALSE(CreateTextOutput(&stream, tree.Dos("PIPE.TXT").c_str()));
  EXPECT_EQ(stream.buffer, nullptr);
}

TEST(TextOutput, StreamsStillOpenAreFlushedAtProcessEnd) {
  ScratchTree tree;
  std::string path = tree.Dos("EXIT.TXT");
  int status = RunInChild([&] {
    static TextOutputStream stream;  // outlives the process end, as the extract file does
    if (!CreateTextOutput(&stream, path.c_str())) _exit(10);
    WriteText(&stream, "kept\n", 5);
    exit(3);
  });
  EXPECT_EQ(status, 3);
  EXPECT_EQ(tree.Read("EXIT.TXT"), "kept\r\n");
}

}  // namespace
