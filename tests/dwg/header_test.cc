// The version string and the header layout of the five versions, with the optional groups
// that headerExtent selects.
#include "dwg/reader_fixture.h"

namespace {

using HeaderTest = DrawingReaderTest;

// Strings that differ from a listed one in case, in a digit or in punctuation give index -1, even
// "AC1008", whose number lies between two accepted versions.
TEST_F(HeaderTest, VersionStringsAreMatchedExactly) {
  struct Case {
    const char* versionString;
    int16_t versionIndex;
  };
  const Case cases[] = {{"AC1002", 0},  {"AC1003", 1},  {"AC1004", 2},
                        {"AC1006", 3},  {"AC1009", 4},  {"ac1009", -1},
                        {"AC1010", -1}, {"AC1008", -1}, {"AC1.50", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.versionString);
    // Each case starts from version 4 and replaces just the string, so the reader picks the
    // version by the string alone.
    Drawing drawing = SmallDrawing(4);
    drawing.versionString = c.versionString;
    HeaderResult result = OpenBytes(BuildDrawing(drawing));
    // All cases share one reader. "ac1009" follows the accepted "AC1009", so -1 here and
    // entitiesStart 0 below also show that the previous header was cleared.
    EXPECT_EQ(c.versionIndex, reader->header.versionIndex);
    if (c.versionIndex < 0) {
      EXPECT_EQ(HeaderResult::kUnknownVersion, result);
      EXPECT_EQ(0, reader->header.entitiesStart);  // nothing behind the string is read
    } else {
      EXPECT_EQ(HeaderResult::kRead, result);
      EXPECT_STREQ(c.versionString, reader->header.versionString);
    }
  }
}

TEST_F(HeaderTest, FilesShorterThanTheVersionStringAreUnknownAfterAValidOne) {
  // A valid header is read first, so that -1 below must come from the short file and is not merely
  // the initial state. The five bytes are one short of the six-character string.
  Open(SmallDrawing(4));
  for (const Bytes& bytes : {Bytes{}, Bytes{'A', 'C', '1', '0', '0'}}) {
    EXPECT_EQ(HeaderResult::kUnknownVersion, OpenBytes(bytes));
    EXPECT_EQ(-1, reader->header.versionIndex);
  }
}

// Where each version's header ends and where handlesEnabled and AC1009's code page lie, as the
// extent selects the optional fields of groups A, C, D and E.
TEST_F(HeaderTest, LayoutOfEachVersionAndHeaderExtent) {
  struct Case {
    int16_t version;
    uint16_t extent;
    int32_t headerEnd;
    uint16_t extentRead;
  };
  // Neighbouring extents show what a limit adds. In version 0, going from 104 to 105 adds 50 bytes
  // (879 to 929). In version 4, 81 adds 2, 160 adds 12 and 205 adds 2 more, while 159 still ends
  // at 1713. In version 3 a stored 150 is read as 160, but 300 is kept. 65535 checks that the
  // extent is treated as unsigned.
  const Case cases[] = {
      {0, 104, 879, 104},  {0, 105, 929, 105},  {1, 122, 981, 122},  {1, 0, 981, 0},
      {2, 80, 1005, 80},   {2, 81, 1007, 81},   {3, 150, 1310, 160}, {3, 160, 1310, 160},
      {3, 300, 1310, 300}, {4, 80, 1711, 80},   {4, 81, 1713, 81},   {4, 159, 1713, 159},
      {4, 160, 1725, 160}, {4, 204, 1725, 204}, {4, 205, 1727, 205}, {4, 65535, 1727, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " extent " << c.extent);
    Drawing drawing;
    drawing.version = c.version;
    drawing.headerExtent = c.extent;
    drawing.handlesEnabled = 0x0701;
    drawing.codePage = 28;
    Bytes bytes = BuildDrawing(drawing);
    // A drawing without records or entities ends with its header, so the file size checks the
    // writer's layout before the reader is asked for the same number.
    ASSERT_EQ(static_cast<size_t>(c.headerEnd), bytes.size());
    ASSERT_EQ(HeaderResult::kRead, OpenBytes(bytes));
    const DrawingHeader& header = reader->header;
    EXPECT_EQ(c.headerEnd, header.headerEnd);
    EXPECT_EQ(c.extentRead, header.headerExtent);
    // Both bytes of 0x0701 are nonzero, so a field read as one byte or reduced to 0 or 1 would
    // fail.
    EXPECT_EQ(c.version >= 3 ? 0x0701 : 0, header.handlesEnabled);
    EXPECT_EQ(c.version == 4 ? 28 : 0, header.codePage);
    // At extent 80 the header is two bytes shorter, so the fixed offset is checked just for larger
    // extents. The low byte comes first: 0x1C, then 0, gives 28.
    if (c.version == 4 && c.extent > 80) {
      EXPECT_EQ(28, bytes[0x3F9] | bytes[0x3FA] << 8);
    }
    bytes.pop_back();  // the last header byte missing
    EXPECT_EQ(HeaderResult::kDamaged, OpenBytes(bytes));
  }
}

TEST(DrawingCodePageNameTest, TheIndexNamesItsPageOrNone) {
  // The list covers both ends of the range, 11 and 41, their outer neighbours 10 and 42, and the
  // unnamed indices 23 and 26 inside it.
  const std::pair<int16_t, const char*> cases[] = {
      {11, "cp437"},     {12, "cp850"},    {13, "cp852"},    {22, "cp932"},     {23, nullptr},
      {24, "big5"},      {26, nullptr},    {27, "cp866"},    {28, "ANSI_1250"}, {29, "ANSI_1251"},
      {30, "ANSI_1252"}, {37, "ANSI_874"}, {41, "ANSI_950"}, {0, nullptr},      {10, nullptr},
      {42, nullptr},     {0xFF, nullptr},  {-1, nullptr},
  };
  for (const auto& [index, name] : cases) {
    const char* found = DrawingCodePageName(index);
    // Null is turned into "(none)" on both sides, because a std::string must not be built from a
    // null pointer. The std::string on the right makes this a comparison of text, not of
    // addresses.
    EXPECT_EQ(name == nullptr ? "(none)" : name, found == nullptr ? "(none)" : std::string(found))
        << index;
  }
}

TEST_F(HeaderTest, SectionValuesAndTheDerivedExtrasStart) {
  Drawing drawing = SmallDrawing(3);
  drawing.entitiesEnd = 0x1234;
  drawing.blocksStart = 5000;
  drawing.blocksSize = 0x40000100;  // bit 30 set, 256 in the low bits
  // A stored start of 0 makes the reader derive it from the block section: 5000 + 256 = 5256. The
  // size must lose its high bits first, or the sum would lie far beyond that.
  drawing.extrasStart = 0;
  drawing.extrasSize = static_cast<int32_t>(0xC0000010);
  Open(drawing);
  const DrawingHeader& header = reader->header;
  EXPECT_EQ(1310, header.entitiesStart);
  EXPECT_EQ(0x1234, header.entitiesEnd);
  EXPECT_EQ(5000, header.blocksStart);
  EXPECT_EQ(256, header.blocksSize);
  EXPECT_EQ(5256, header.extrasStart);
  EXPECT_EQ(0x10, header.extrasSize);

  // A nonzero stored start takes precedence over the derived 5256.
  drawing.extrasStart = 7000;
  Open(drawing);
  EXPECT_EQ(7000, reader->header.extrasStart);
}

TEST_F(HeaderTest, RecordCountKeepsItsHighBitsFromAC1004On) {
  for (int16_t version : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(version);
    Drawing drawing = SmallDrawing(version);
    drawing.blocks.recordCount = 0x00010005;  // bytes 05 00 01 00
    drawing.layers.recordCount = static_cast<int32_t>(0x80010001);
    ASSERT_EQ(HeaderResult::kRead, OpenBytes(BuildDrawing(drawing)));
    const DrawingHeader& header = reader->header;
    // Versions 0 and 1 take 16 bits of the count, so 0x00010005 gives 5. Later versions take all
    // 32 and give 65536 + 5 = 65541.
    EXPECT_EQ(version < 2 ? 5 : 65541, header.blockTable.recordCount);
    // With its top bit set, the 32-bit count is negative and is delivered as it stands; a loop
    // over the records has to allow for that.
    EXPECT_EQ(version < 2 ? 1 : static_cast<int32_t>(0x80010001), header.layerTable.recordCount);
    EXPECT_EQ(version == 4 ? 45 : version == 1 ? 38 : 37, header.blockTable.recordSize);
  }
}

TEST_F(HeaderTest, HandlesEnabledDoesNotCarryOverToAnOlderVersion) {
  Drawing withHandles = SmallDrawing(4);
  withHandles.handlesEnabled = 1;
  // The order matters: the newer drawing leaves 1 in the shared reader, which the older header has
  // to replace with 0.
  Open(withHandles);
  EXPECT_EQ(1, reader->header.handlesEnabled);
  Drawing older = SmallDrawing(2);
  older.handlesEnabled = 1;  // AC1004 has no such field; the writer stores none
  Open(older);
  EXPECT_EQ(0, reader->header.handlesEnabled);
}

TEST_F(HeaderTest, EntitiesStartOutsideTheFileIsDamaged) {
  // The starts cover just below zero, the most negative 32-bit value, and a positive offset past
  // the end of this small file.
  for (int32_t start : {-1, static_cast<int32_t>(0x80000000), 1000000}) {
    SCOPED_TRACE(start);
    Drawing drawing = SmallDrawing(4);
    drawing.entitiesStart = start;
    EXPECT_EQ(HeaderResult::kDamaged, OpenBytes(BuildDrawing(drawing)));
  }
}

TEST_F(HeaderTest, AFailedOpenLeavesNothingOpen) {
  const std::string missing = JoinPath(scratch.path, "NONE.DWG");
  const std::string present = JoinPath(scratch.path, "PRESENT.DWG");
  ASSERT_TRUE(WriteDrawingFile(present, SmallDrawing(4)));
  struct Case {
    const std::string* path;
    int32_t main, blockSection, extras;
  };
  // A buffer of 0 bytes cannot be set: the third, second or first stream fails.
  for (const Case& c : {Case{&missing, 16256, 16256, 16256}, Case{&present, 16256, 0, 16256},
                        Case{&present, 16256, 16256, 0}, Case{&present, 0, 16256, 16256}}) {
    // The second to fourth cases open an existing file, so their failure comes from the buffer
    // size. Streams opened before the failing one must be closed again, hence all three handles
    // are checked.
    EXPECT_FALSE(OpenDrawing(reader, c.path->c_str(), c.main, c.blockSection, c.extras));
    EXPECT_EQ(-1, reader->mainStream.handle);
    EXPECT_EQ(-1, reader->extrasStream.handle);
    EXPECT_EQ(-1, reader->blockSectionStream.handle);
  }
}

}  // namespace
