/*
 * Checks that names coded into blocks read back unchanged, both in sequence and by number.
 * Appending builds the list; a cursor is then placed by number and stepped until its index equals
 * the count. One test also frees blocks while the cursor moves on.
 */
#include "dos/coded_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

CodedNames Coded(const Names& names) {
  CodedNames coded;
  for (const std::string& name : names) AppendCodedName(&coded, name);
  return coded;
}

/// The names read from the first to the last.
Names ReadInOrder(const CodedNames& coded) {
  Names names;
  NameCursor cursor;
  for (SeekName(coded, 0, &cursor); cursor.index < coded.count; NextName(&cursor)) {
    names.push_back(cursor.name);
  }
  return names;
}

/// Sorted names whose neighbours share beginnings and ends of every length, longer and shorter
/// than each other, with names longer than a block among them.
Names Neighbours() {
  Names names = {"",
                 "A",
                 "A.DWG",
                 "AB.DWG",
                 "ABCDEFGH.DWG",
                 "ABCDEFGHI",
                 "ABCDEFGHI.DWG",
                 "ABC.DWG",
                 "B",
                 "B" + std::string(5000, 'x'),
                 "B" + std::string(5000, 'x') + ".DWG",
                 "BA.DWG",
                 "\xc3\x84.dwg",
                 "\xff"};
  for (int i = 0; i < 2000; ++i) {
    char name[16];
    snprintf(name, sizeof name, "D%07d.DWG", i * 7);
    names.push_back(name);
  }
  // Strings compare by unsigned byte value, so "\xff" comes last; the 14 names above and these
  // 2000 make indexes 0 to 2013.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CodedNames, EveryNameReadsBackInOrderAndByItsNumber) {
  const Names names = Neighbours();
  const CodedNames coded = Coded(names);
  ASSERT_EQ(coded.count, names.size());
  EXPECT_EQ(ReadInOrder(coded), names);
  NameCursor cursor;
  // Jumps forwards and backwards with one cursor, so a seek cannot rely on where the last one
  // ended; 2013 is the last name.
  for (uint32_t index : {2000u, 5u, 6u, 17u, 16u, 15u, 0u, 2013u, 31u, 1024u}) {
    SeekName(coded, index, &cursor);
    EXPECT_EQ(cursor.name, names[index]) << index;
  }
  SeekName(coded, coded.count, &cursor);
  EXPECT_EQ(cursor.index, coded.count);
  EXPECT_FALSE(NextName(&cursor));
}

TEST(CodedNames, ASequenceReadOnceGivesBackItsBlocksAsItGoes) {
  const Names names = Neighbours();
  CodedNames coded = Coded(names);
  ASSERT_GT(coded.blocks.size(), 4u);
  Names read;
  NameCursor cursor;
  for (SeekName(coded, 0, &cursor); cursor.index < coded.count; NextName(&cursor)) {
    read.push_back(cursor.name);
    // Runs after the name is copied and before the step, so the block the cursor stands in must
    // survive for NextName.
    ReleaseNamesBefore(&coded, cursor);
  }
  EXPECT_EQ(read, names);
  // The released first block leaves a null entry in the vector.
  EXPECT_EQ(coded.blocks.front(), nullptr);
}

}  // namespace
