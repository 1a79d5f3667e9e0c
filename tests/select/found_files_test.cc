// The files a search has found: every identity is known again with its drawing, whatever its
// volume and file number, and only an identity found is known.
#include "select/found_files.h"

#include <gtest/gtest.h>

namespace {

TEST(FoundFilesTest, EveryFileFoundIsKnownAgainWithItsDrawingAndNoOther) {
  struct File {
    uint64_t device, inode, drawing;
  };
  // Neighbours in one table, the edges of the compact entries, volumes side by side, a file
  // number and a drawing number beyond them.
  const File files[] = {
      {1, 5, 0},
      {1, 5 + 1024, 1},
      {1, 5 + 2048, 2},
      {2, 5, 3},
      {1, (uint64_t{1} << 42) - 1, 4},
      {1, uint64_t{1} << 42, 5},
      {3, UINT64_MAX, 6},
      {0, 1, 7},
      {1, 6, uint64_t{1} << 32},
      {1, 0, 9},
  };
  FoundFiles found;
  uint64_t drawing = 0;
  for (const File& file : files) {
    ASSERT_FALSE(FindFoundFile(found, file.device, file.inode, &drawing)) << file.inode;
    AddFoundFile(&found, file.device, file.inode, file.drawing);
  }
  for (const File& file : files) {
    ASSERT_TRUE(FindFoundFile(found, file.device, file.inode, &drawing)) << file.inode;
    EXPECT_EQ(drawing, file.drawing) << file.inode;
  }
  for (const File& other : {File{1, 5 + 3072, 0}, File{2, 6, 0}, File{4, 5, 0},
                            File{3, UINT64_MAX - 1, 0}, File{2, uint64_t{1} << 42, 0}}) {
    EXPECT_FALSE(FindFoundFile(found, other.device, other.inode, &drawing)) << other.inode;
  }
}

TEST(FoundFilesTest, ManyFilesInAnyOrderAreEachKnownOnce) {
  FoundFiles found;
  constexpr uint64_t kFiles = 50000;
  for (uint64_t n = 0; n < kFiles; ++n) {
    const uint64_t inode = (n * 7919) % 1000003;  // scattered, each once
    uint64_t drawing = 0;
    ASSERT_FALSE(FindFoundFile(found, 42, inode, &drawing)) << n;
    AddFoundFile(&found, 42, inode, n);
  }
  for (uint64_t n = 0; n < kFiles; n += 997) {
    uint64_t drawing = 0;
    ASSERT_TRUE(FindFoundFile(found, 42, (n * 7919) % 1000003, &drawing));
    EXPECT_EQ(drawing, n);
  }
}

}  // namespace
