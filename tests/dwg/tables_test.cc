// Block and layer table records: flags, names, the block reader's own position, and tables
// that the file cannot hold.
#include "dwg/tables.h"

#include "dwg/reader_fixture.h"

namespace {

using TablesTest = DrawingReaderTest;

TEST_F(TablesTest, FlagBitsAndNamesOfBlockAndLayerRecords) {
  for (int16_t version : {1, 3, 4}) {
    SCOPED_TRACE(version);
    Drawing drawing;
    drawing.version = version;
    AddBlockRecord(&drawing, "BOTH", 0x81);
    AddBlockRecord(&drawing, "SEVEN", 0x80);
    AddBlockRecord(&drawing, std::string(32, 'N'), 0x01);  // fills the field, no NUL
    drawing.blocks.records.push_back({0x40, std::string("ABC\0XYZ", 7), {0xEE, 0xEE}});
    AddLayerRecord(&drawing, "0", 0x80);
    AddLayerRecord(&drawing, "PIPES", 0x7F);
    Open(drawing);

    struct Expected {
      const char* name;
      uint8_t flags;
      bool bit7, bit0;
    };
    const Expected blocks[] = {{"BOTH", 0x81, true, true},
                               {"SEVEN", 0x80, true, false},
                               {"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN", 0x01, false, true},
                               {"ABC", 0x40, false, false}};
    ASSERT_TRUE(SeekBlockTable(reader));
    for (const Expected& e : blocks) {
      ASSERT_TRUE(ReadBlockRecord(reader));
      EXPECT_STREQ(e.name, reader->blockRecord.name);
      EXPECT_EQ(e.flags, reader->blockRecord.flags);
      EXPECT_EQ(e.bit7, reader->blockRecord.flagBit7);
      EXPECT_EQ(e.bit0, reader->blockRecord.flagBit0);
    }
    ASSERT_TRUE(SeekLayerTable(reader));
    ASSERT_TRUE(ReadLayerRecord(reader));
    EXPECT_STREQ("0", reader->layerRecord.name);
    EXPECT_TRUE(reader->layerRecord.flagBit7);
    ASSERT_TRUE(ReadLayerRecord(reader));
    EXPECT_STREQ("PIPES", reader->layerRecord.name);
    EXPECT_EQ(0x7F, reader->layerRecord.flags);
    EXPECT_FALSE(reader->layerRecord.flagBit7);
  }
}

TEST_F(TablesTest, BlockRecordsContinueWhereThePreviousEndedAfterTheStreamMoved) {
  Drawing drawing = SmallDrawing(4);
  AddBlockRecord(&drawing, "SECOND");
  AddBlockRecord(&drawing, "THIRD");
  Open(drawing);
  ASSERT_TRUE(SeekBlockTable(reader));
  ASSERT_TRUE(ReadBlockRecord(reader));
  SeekCurrent(reader, 0);
  ReadInt32(reader);
  ASSERT_TRUE(ReadBlockRecord(reader));
  EXPECT_STREQ("SECOND", reader->blockRecord.name);
  SeekLayerTable(reader);  // moves the stream elsewhere too
  ASSERT_TRUE(ReadBlockRecord(reader));
  EXPECT_STREQ("THIRD", reader->blockRecord.name);
}

// A table whose records the file cannot hold, or whose records cannot hold a name or do not
// fit the record buffer, is damaged as a whole: no record of it is delivered.
TEST_F(TablesTest, TablesTheFileCannotHoldAreDamaged) {
  struct Case {
    const char* what;
    int16_t recordSize;
    int32_t recordCount;
    std::optional<int32_t> tableAddress;
  };
  const Case cases[] = {
      {"records larger than the buffer", 1283, 1, {}},
      {"records too small for the name", 32, 1, {}},
      {"negative record size", -45, 1, {}},
      {"one record more than the file holds", 45, 2, {}},
      {"a billion records", 45, 1000000000, {}},
      {"negative count", 45, -1, {}},
      {"negative address", 45, 1, -10},
      {"address beyond the file", 45, 1, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawing drawing = SmallDrawing(4);
    drawing.blocks.records.clear();
    drawing.layers.records.clear();
    drawing.blocks.recordSize = drawing.layers.recordSize = c.recordSize;
    drawing.blocks.recordCount = drawing.layers.recordCount = c.recordCount;
    drawing.blocks.tableAddress = drawing.layers.tableAddress = c.tableAddress;
    // The one record the file could hold: the 45 bytes of the blocks section at its end.
    drawing.blocksSection.assign(45, 'Z');
    DrawingLayout layout;
    BuildDrawing(drawing, &layout);
    if (!c.tableAddress)
      drawing.blocks.tableAddress = drawing.layers.tableAddress =
          static_cast<int32_t>(layout.blocksStart);
    Bytes bytes = BuildDrawing(drawing);
    ASSERT_EQ(HeaderResult::kRead, OpenBytes(bytes));
    EXPECT_FALSE(SeekBlockTable(reader));
    EXPECT_FALSE(ReadBlockRecord(reader));
    EXPECT_STREQ("", reader->blockRecord.name);
    EXPECT_FALSE(SeekLayerTable(reader));
    EXPECT_FALSE(ReadLayerRecord(reader));
  }
}

TEST_F(TablesTest, TheRecordThatTheFileHoldsWholeIsReadAndNoMore) {
  Drawing drawing = SmallDrawing(4);
  drawing.layers.records.clear();
  Open(drawing);  // the block record is the last thing before the empty extras area
  ASSERT_TRUE(SeekBlockTable(reader));
  EXPECT_TRUE(ReadBlockRecord(reader));
  EXPECT_STREQ("PUMP", reader->blockRecord.name);
  EXPECT_FALSE(ReadBlockRecord(reader));  // one more than the table holds runs into the end
  EXPECT_TRUE(SeekLayerTable(reader));    // an empty table is sound whatever else it says
}

}  // namespace
