// The entity walk: record headers, the end test, jump records into the extras area and back,
// the common fields and the extended data items.
#include <cstring>

#include "dwg/entity_bodies.h"
#include "dwg/reader_fixture.h"
#include "dwg/record_cursor.h"

namespace {

using EntityStreamTest = DrawingReaderTest;

std::vector<uint8_t> Types(const std::vector<WalkedEntity>& walked) {
  std::vector<uint8_t> types;
  for (const WalkedEntity& entity : walked) types.push_back(entity.type);
  return types;
}

TEST_F(EntityStreamTest, RemainingLengthBehindTheHeaderExtraFlagsAndExtendedData) {
  struct Case {
    const char* what;
    bool extraFlagsByte;
    bool extendedData;
    uint16_t headerBytes;  // bytes before the data part
  };
  // Extended data needs the extraFlags byte even when the case does not ask for it, hence 9; then
  // come a 2-byte length and one item, a code byte and a 16-bit layer, which make the 3.
  const Case cases[] = {{"plain header", false, false, 8},
                        {"extraFlags byte", true, false, 9},
                        {"extended data of 3 bytes", false, true, 9 + 2 + 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawing drawing = SmallDrawing(4);
    WriterEntity& line = AddLine(&drawing, {1, 2, 3}, {4, 5, 6});
    line.extraFlagsByte = c.extraFlagsByte;
    if (c.extendedData) EedLayer(&line, 7);
    Open(drawing);
    SeekEntities(reader);
    ASSERT_EQ(1, NextEntity(reader));
    EXPECT_EQ(c.extendedData, reader->entityRecord.hasExtendedData);
    // The extended data stands before the data part, so its items are read to the end, where
    // NextExtendedItem returns 0, before the remaining length is compared.
    if (c.extendedData) {
      BeginExtendedData(reader);
      EXPECT_EQ(1, NextExtendedItem(reader));
      EXPECT_EQ(0, NextExtendedItem(reader));
    }
    EXPECT_EQ(reader->entityRecord.recordLength - c.headerBytes,
              reader->entityRecord.remainingLength);
    EXPECT_EQ(1, ReadEntityBody(reader));
    EXPECT_EQ(6.0, reader->entityRecord.points[1].z);
    EXPECT_FALSE(reader->entityRecord.damaged);
  }
}

TEST_F(EntityStreamTest, TheWalkEndsAtEntitiesEndWithTheNormalReason) {
  Drawing drawing = SmallDrawing(4);
  AddLine(&drawing, {0, 0, 0}, {1, 1, 1});
  // An erased entity is delivered with its flag set rather than left out.
  AddLine(&drawing, {0, 0, 0}, {1, 1, 1}).erased = true;
  drawing.afterEntities = {0x01, 0x00, 0x20, 0x00};  // would be a LINE, behind the section end
  DrawingLayout layout;
  Open(drawing, &layout);
  std::vector<WalkedEntity> walked = WalkEntities();
  ASSERT_EQ(2u, walked.size());
  EXPECT_FALSE(walked[0].erased);
  EXPECT_TRUE(walked[1].erased);
  EXPECT_EQ(layout.entityPositions[1], walked[1].offset);
  EXPECT_EQ(WalkEnd::kEndOfSection, reader->entityWalk.end);
  EXPECT_EQ(layout.entitiesEnd, reader->entityWalk.endPosition);
  EXPECT_EQ(0, NextEntity(reader));  // stays ended
}

TEST_F(EntityStreamTest, TypeBytesThatEndTheWalk) {
  struct Case {
    uint8_t typeByte;
    WalkEnd end;
  };
  // 0xFF is the marker only as a whole byte. In the others the high bit is just the erased flag:
  // 0x85 ends the walk like 0x05, and 0x7F, which is 0xFF without that bit, counts as an ending
  // type.
  const Case cases[] = {{0xFF, WalkEnd::kEndMarker},  {0x00, WalkEnd::kEndingType},
                        {0x05, WalkEnd::kEndingType}, {0x06, WalkEnd::kEndingType},
                        {0x0A, WalkEnd::kEndingType}, {0x19, WalkEnd::kEndingType},
                        {0x85, WalkEnd::kEndingType}, {0x7F, WalkEnd::kEndingType}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.typeByte));
    Drawing drawing = SmallDrawing(4);
    AddLine(&drawing, {0, 0, 0}, {1, 1, 1});
    AddLine(&drawing, {0, 0, 0}, {1, 1, 1}).typeByte = c.typeByte;
    AddLine(&drawing, {0, 0, 0}, {1, 1, 1});
    DrawingLayout layout;
    Open(drawing, &layout);
    EXPECT_EQ(1u, WalkEntities().size());
    EXPECT_EQ(c.end, reader->entityWalk.end);
    // The end is reported at the record that could not be taken, not behind it.
    EXPECT_EQ(layout.entityPositions[1], reader->entityWalk.endPosition);
    if (c.end == WalkEnd::kEndingType) {  // the stream stays just behind the type byte
      EXPECT_EQ(layout.entityPositions[1] + 1, CurrentPosition(reader));
    }
  }
}

// With the section end and the extras area out of reach, the file's end ends the walk.
TEST_F(EntityStreamTest, TheEndOfTheFileEndsTheWalk) {
  Drawing shortFile = SmallDrawing(4);
  AddLine(&shortFile, {0, 0, 0}, {1, 1, 1});
  // With the section end out of reach the walk would run on into table records behind the LINE, so
  // both tables are emptied and the file's end follows.
  shortFile.blocks.records.clear();
  shortFile.layers.records.clear();
  shortFile.entitiesEnd = 0x7FFFFFFF;
  shortFile.extrasStart = 0x7FFFFFFF;
  Open(shortFile);
  EXPECT_EQ(1u, WalkEntities().size());
  EXPECT_EQ(WalkEnd::kEndOfFile, reader->entityWalk.end);
}

// LINE, jump into the extras area (bit 31), CIRCLE and TEXT there, jump back (bit 31 clear),
// ARC in the main list; two jumps in a row are followed within one call.
TEST_F(EntityStreamTest, JumpsIntoTheExtrasAreaAndBack) {
  // The walk runs main 0 (LINE), main 1 (jump), extras 0 (CIRCLE), extras 1 (jump to extras 2),
  // extras 2 (jump to main 3), main 3 (ARC). The two jumps in the extras area stand directly
  // behind each other and deliver nothing between them, so three entities come with three jumps.
  Drawing drawing = SmallDrawing(4);
  AddLine(&drawing, {0, 0, 0}, {1, 1, 1});
  AddJump(&drawing, ToExtras(0));
  WriterEntity& skipped = AddLine(&drawing, {0, 0, 0}, {1, 1, 1});  // jumped over
  skipped.color = 5;
  // Five zero doubles are an ARC without extrusion, and three a CIRCLE: x, y and radius, and for
  // the ARC two angles more.
  AddEntity(&drawing, kEntityArc).body.resize(16 + 24, 0);
  AddEntity(&drawing, kEntityCircle).body.resize(24, 0);
  // Built at the end of the main list and then moved, so that the ARC stays the last main record,
  // with index 3.
  drawing.extras.push_back(drawing.entities.back());
  drawing.entities.pop_back();
  AddJump(&drawing, ToExtras(2), true);  // jump within the extras area, over nothing
  AddJump(&drawing, ToMain(3), true).jumpPadding = 4;
  DrawingLayout layout;
  Open(drawing, &layout);
  std::vector<WalkedEntity> walked = WalkEntities();
  EXPECT_EQ((std::vector<uint8_t>{kEntityLine, kEntityCircle, kEntityArc}), Types(walked));
  ASSERT_EQ(3u, walked.size());
  EXPECT_TRUE(walked[1].inExtras);
  EXPECT_EQ(layout.extrasPositions[0], walked[1].offset);
  EXPECT_FALSE(walked[2].inExtras);
  EXPECT_EQ(layout.entityPositions[3], walked[2].offset);
  EXPECT_EQ(3, reader->entityWalk.jumpCount);
  EXPECT_EQ(WalkEnd::kEndOfSection, reader->entityWalk.end);
}

// Nothing in the extras area jumps back, so the walk runs out at the file's end. These positions
// lie beyond entitiesEnd, and the end test of the main list, if used here, would stop before the
// first LINE.
TEST_F(EntityStreamTest, PositionsInTheExtrasAreaNeverEndTheWalkByThemselves) {
  Drawing drawing = SmallDrawing(4);
  AddJump(&drawing, ToExtras(0));
  drawing.extras.push_back(MakeLine(4, {0, 0, 0}, {1, 1, 1}));
  drawing.extras.push_back(MakeLine(4, {0, 0, 0}, {1, 1, 1}));
  Open(drawing);
  EXPECT_EQ(2u, WalkEntities().size());  // at entitiesEnd's side of extrasStart: no end test
  EXPECT_EQ(WalkEnd::kEndOfFile, reader->entityWalk.end);
}

// A jump with bit 31 clear to a record behind entitiesEnd: the record is delivered, and the
// next call's end test ends the walk.
TEST_F(EntityStreamTest, AJumpBitClearBehindTheSectionEndEndsTheWalkAtTheNextCall) {
  Drawing drawing = SmallDrawing(4);
  AddLine(&drawing, {0, 0, 0}, {1, 1, 1});
  AddJump(&drawing, ToMain(3));  // to entitiesEnd
  AddLine(&drawing, {0, 0, 0}, {1, 1, 1});
  // Encoded to plain bytes, since a record added to the entity list would move entitiesEnd behind
  // itself.
  drawing.afterEntities = EncodeEntity(drawing, MakeLine(4, {5, 5, 5}, {6, 6, 6}));
  DrawingLayout layout;
  Open(drawing, &layout);
  EXPECT_EQ(2u, WalkEntities().size());
  EXPECT_EQ(layout.entitiesEnd, reader->entityRecord.recordPosition);
  EXPECT_EQ(6.0, reader->entityRecord.points[1].z);
  EXPECT_EQ(WalkEnd::kEndOfSection, reader->entityWalk.end);
}

TEST_F(EntityStreamTest, JumpAddressBits26To30AreIgnored) {
  Drawing drawing = SmallDrawing(4);
  AddJump(&drawing, {});
  drawing.extras.push_back(MakeLine(4, {0, 0, 0}, {1, 1, 1}));
  DrawingLayout layout;
  BuildDrawing(drawing, &layout);
  // Bits 26 to 31 are set. Bit 31 chooses the extras area and the low 26 bits give offset 0, its
  // first record; a reader that kept bits 26 to 30 would land far outside the file.
  drawing.entities[0].jump.rawAddress = static_cast<int32_t>(0xFC000000u);  // offset 0
  Open(drawing);
  EXPECT_EQ((std::vector<uint8_t>{kEntityLine}), Types(WalkEntities()));
  EXPECT_TRUE(reader->entityRecord.inExtras);
}

TEST_F(EntityStreamTest, ColorAndLinetypeDefaultsAndStoredForms) {
  struct Case {
    int16_t version;
    std::optional<uint8_t> color;
    std::optional<int16_t> linetype;
    int16_t colorRead, linetypeRead;
  };
  // An absent color reads 0 and a stored 0 reads -1, so the two can be told apart. An absent
  // linetype reads 256 in version 3 and 32767 in version 4. Stored values of 200 and 255 in the
  // older versions stay positive, and -2 in version 4 stays negative.
  const Case cases[] = {
      {3, {}, {}, 0, 256}, {4, {}, {}, 0, 32767}, {4, 0, {}, -1, 32767}, {2, 255, 200, 255, 200},
      {3, 7, 255, 7, 255}, {4, 1, 300, 1, 300},   {4, {}, -2, 0, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version);
    Drawing drawing = SmallDrawing(c.version);
    WriterEntity& line = AddLine(&drawing, {1, 2, 0}, {3, 4, 0});
    line.color = c.color;
    line.linetypeIndex = c.linetype;
    // A linetype read with the wrong width would shift the bytes behind it, and this value would
    // come out wrong.
    line.thickness = 2.5;
    ReadFirstEntity(drawing);
    EXPECT_EQ(c.colorRead, reader->entityRecord.color);
    EXPECT_EQ(c.linetypeRead, reader->entityRecord.linetypeIndex);
    EXPECT_EQ(2.5, reader->entityRecord.thickness);
    EXPECT_EQ(3.0, reader->entityRecord.points[1].x);  // every field behind them is found
    EXPECT_EQ(reader->recordCursor.length, reader->recordCursor.position);
  }
}

TEST_F(EntityStreamTest, ElevationIsTheNoZMarkerOfLinesFromAC1006On) {
  for (int16_t version : {2, 4}) {
    SCOPED_TRACE(version);
    Drawing drawing = SmallDrawing(version);
    WriterEntity& line = AddEntity(&drawing, kEntityLine);
    if (version == 2) line.elevation = 9.0;
    // Set for both versions, but only version 2 also stores an elevation double. If version 4 took
    // one too, the first eight bytes of the points would be used up and the last y would no longer
    // be 4.
    line.noZ = true;
    PutPoint(&line, 1, 2);
    PutPoint(&line, 3, 4);
    ReadFirstEntity(drawing);
    EXPECT_EQ(0x04, reader->entityRecord.entityFlags & 0x04);
    EXPECT_EQ(version == 2 ? 9.0 : 0.0, reader->entityRecord.elevation);
    EXPECT_EQ(version == 2 ? 9.0 : 0.0, reader->entityRecord.points[1].z);
    EXPECT_EQ(4.0, reader->entityRecord.points[1].y);
    EXPECT_EQ(reader->recordCursor.length, reader->recordCursor.position);
  }
}

// Three bytes fill the end of the 8-byte handle, so 12 34 56 lands in bytes 5 to 7. The later
// records check that nothing of it stays behind, once with a count of 9 and once with no handle at
// all.
TEST_F(EntityStreamTest, HandlesAreRightAlignedAndClearedForEntitiesWithout) {
  Drawing drawing = SmallDrawing(3);
  AddLine(&drawing, {1, 1, 1}, {2, 2, 2}).handle = Bytes{0x12, 0x34, 0x56};
  AddLine(&drawing, {1, 1, 1}, {2, 2, 2}).handle = Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9};
  AddLine(&drawing, {1, 1, 1}, {2, 2, 2});
  Open(drawing);
  SeekEntities(reader);
  const uint8_t expected[8] = {0, 0, 0, 0, 0, 0x12, 0x34, 0x56};
  ASSERT_EQ(1, NextEntity(reader));
  ReadEntityBody(reader);
  EXPECT_EQ(3, reader->entityRecord.handleLength);
  EXPECT_EQ(0, std::memcmp(expected, reader->entityRecord.handle, 8));
  EXPECT_EQ(2.0, reader->entityRecord.points[1].z);

  // A count above 8 takes only the count byte: the nine bytes behind it are read as fields.
  ASSERT_EQ(1, NextEntity(reader));
  ReadEntityBody(reader);
  EXPECT_EQ(9, reader->entityRecord.handleLength);
  const uint8_t zero[8] = {};
  EXPECT_EQ(0, std::memcmp(zero, reader->entityRecord.handle, 8));
  // The nine handle bytes were not passed over, so the fields end nine short of the record's
  // length; their values are shifted and not checked.
  EXPECT_EQ(reader->recordCursor.length - 9, reader->recordCursor.position);

  ASSERT_EQ(1, NextEntity(reader));
  ReadEntityBody(reader);
  EXPECT_EQ(0, reader->entityRecord.handleLength);
  EXPECT_EQ(0, std::memcmp(zero, reader->entityRecord.handle, 8));
}

TEST_F(EntityStreamTest, ExtraWordOnlyInAC1009) {
  for (int16_t version : {3, 4}) {
    Drawing drawing = SmallDrawing(version);
    WriterEntity& line = AddLine(&drawing, {1, 1, 1}, {2, 2, 2});
    line.extraWord = 0x1234;
    line.extraFlagBits = 0x04;  // the bit is set in both; only AC1009 stores the word
    ReadFirstEntity(drawing);
    EXPECT_EQ(version == 4 ? 0x1234 : 0, reader->entityRecord.extraWord);
    EXPECT_EQ(2.0, reader->entityRecord.points[1].z);
    EXPECT_EQ(reader->recordCursor.length, reader->recordCursor.position);
  }
}

TEST_F(EntityStreamTest, ExtendedDataItemsOfEveryCode) {
  Drawing drawing = SmallDrawing(4);
  WriterEntity& line = AddLine(&drawing, {1, 1, 1}, {2, 2, 2});
  EedString(&line, "HELLO");
  EedApplication(&line, 3);
  EedControl(&line, true);
  EedControl(&line, false);
  EedLayer(&line, -2);
  EedBinary(&line, Bytes{1, 2, 3});
  EedHandle(&line, Bytes{0, 0, 0, 0, 0, 0, 0x01, 0x2A});
  EedPoint(&line, 10, 1, 2, 3);
  EedPoint(&line, 11, 4, 5, 6);
  EedPoint(&line, 12, 7, 8, 9);
  EedPoint(&line, 13, 10, 11, 12);
  EedReal(&line, 40, 0.5);
  EedReal(&line, 41, 1.5);
  EedReal(&line, 42, 2.5);
  EedInt16(&line, -7);
  EedInt32(&line, 100000);
  EedRaw(&line, Bytes{6, 0xF0});  // code 6: no value; 0xF0 is code -16
  Open(drawing);
  SeekEntities(reader);
  ASSERT_EQ(1, NextEntity(reader));
  BeginExtendedData(reader);
  std::vector<int16_t> codes;
  std::string controls;
  // One item object serves all items, and a call leaves the fields of other codes as they were.
  // The checks after the loop can thus still read HELLO, the first item, seventeen items later. It
  // also means that a field belongs to the current item only if groupCode says so, as for
  // eedControl below.
  const ExtendedDataItem& item = reader->extendedDataItem;
  while (NextExtendedItem(reader)) {
    codes.push_back(item.groupCode);
    if (item.groupCode == 1002) controls += item.eedControl;
  }
  // groupCode is 1000 plus the code byte taken as signed: 6 gives 1006, and 0xF0, or -16, gives
  // 984. Neither has value bytes, so the two raw bytes count as two items.
  EXPECT_EQ((std::vector<int16_t>{1000, 1001, 1002, 1002, 1003, 1004, 1005, 1010, 1011, 1012, 1013,
                                  1040, 1041, 1042, 1070, 1071, 1006, 984}),
            codes);
  EXPECT_EQ("{}", controls);
  EXPECT_STREQ("HELLO", item.eedString);
  EXPECT_EQ(3, item.eedApplication);
  EXPECT_EQ(-2, item.eedLayer);
  EXPECT_EQ(3, item.eedBinaryLength);
  EXPECT_EQ(3, item.eedBinary[2]);
  EXPECT_EQ(0x2A, item.eedHandle[7]);
  EXPECT_EQ(3.0, item.eedPoint.z);
  EXPECT_EQ(4.0, item.eedWorldPosition.x);
  EXPECT_EQ(8.0, item.eedWorldDisplacement.y);
  EXPECT_EQ(12.0, item.eedWorldDirection.z);
  EXPECT_EQ(0.5, item.eedReal);
  EXPECT_EQ(1.5, item.eedDistance);
  EXPECT_EQ(2.5, item.eedScale);
  EXPECT_EQ(-7, item.eedInt16);
  EXPECT_EQ(100000, item.eedInt32);
  // The items have used up the extended data exactly; a byte too many or too few would move the
  // start of the fields read next.
  EXPECT_EQ(0, reader->entityWalk.eedRemaining);
  ReadEntityBody(reader);
  EXPECT_EQ(2.0, reader->entityRecord.points[1].z);
  EXPECT_FALSE(reader->entityRecord.damaged);
}

TEST_F(EntityStreamTest, ExtendedDataTheCallerLeavesIsPassedOver) {
  Drawing drawing = SmallDrawing(4);
  WriterEntity& line = AddLine(&drawing, {1, 1, 1}, {2, 2, 2});
  EedString(&line, "ONE");
  EedString(&line, "TWO");
  Open(drawing);
  SeekEntities(reader);
  ASSERT_EQ(1, NextEntity(reader));
  // ReadEntityBody has to skip the items by itself; otherwise their bytes would be decoded as
  // coordinates.
  ReadEntityBody(reader);  // without BeginExtendedData
  EXPECT_EQ(2.0, reader->entityRecord.points[1].z);
  EXPECT_FALSE(reader->entityRecord.damaged);
  EXPECT_EQ(reader->recordCursor.length, reader->recordCursor.position);
}

TEST_F(EntityStreamTest, BinaryItemsKeepAtMost127Bytes) {
  Drawing drawing = SmallDrawing(4);
  WriterEntity& line = AddLine(&drawing, {1, 1, 1}, {2, 2, 2});
  EedBinary(&line, Bytes(200, 0xAB));
  EedInt16(&line, 5);
  Open(drawing);
  SeekEntities(reader);
  ASSERT_EQ(1, NextEntity(reader));
  BeginExtendedData(reader);
  ASSERT_EQ(1, NextExtendedItem(reader));
  // The item is cut to 127 bytes in memory, but all 200 are passed over in the record: the 5
  // behind it is found.
  EXPECT_EQ(127, reader->extendedDataItem.eedBinaryLength);
  ASSERT_EQ(1, NextExtendedItem(reader));
  EXPECT_EQ(5, reader->extendedDataItem.eedInt16);
  EXPECT_EQ(0, NextExtendedItem(reader));
}

TEST_F(EntityStreamTest, TypesWhoseVersionHasNoDecoderTakeOnlyTheCommonFields) {
  struct Case {
    int16_t version;
    uint8_t type;
  };
  // 3DLINE, 3DFACE and DIMENSION are not decoded in version 0, nor VIEWPORT in version 3. The
  // point put into each body stays unread.
  for (const Case& c : {Case{0, kEntity3dLine}, Case{0, kEntity3dFace}, Case{0, kEntityDimension},
                        Case{3, kEntityViewport}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    Drawing drawing = SmallDrawing(c.version);
    WriterEntity& entity = AddEntity(&drawing, c.type);
    entity.color = 3;
    PutPoint(&entity, 1, 2, 3);
    ReadFirstEntity(drawing);
    EXPECT_EQ(c.type, reader->entityRecord.entityType);
    EXPECT_EQ(3, reader->entityRecord.color);
    EXPECT_EQ(1u, reader->recordCursor.position);  // the color byte only
  }
  Drawing drawing = SmallDrawing(0);
  AddEntity(&drawing, kEntity3dLine);
  Open(drawing);
  SeekEntities(reader);
  ASSERT_EQ(1, NextEntity(reader));
  // A type without a decoder is no failure: the call still returns 1.
  EXPECT_EQ(1, ReadEntityBody(reader));
}

// Records walked by a second walk begun at a place of the main stream are taken as if the walk had
// walked them, unless it has met any of them: the walk then goes on, and ends, as the walk alone.
TEST_F(EntityStreamTest, RecordsWalkedFromAPlaceAreTakenAsWalked) {
  // The walk: 0, 1, the jump 2 to 6, 7, the jump 8 back to 3, 4, 5; 6 was met: a cycle.
  Drawing drawing = SmallDrawing(4);
  for (int i = 0; i < 9; ++i) {
    if (i == 2) {
      AddJump(&drawing, ToMain(6));
    } else if (i == 8) {
      AddJump(&drawing, ToMain(3));
    } else {
      AddLine(&drawing, {0, 0, 0}, {1, 1, 1}).erased = i == 5;
    }
  }
  DrawingLayout layout;
  Open(drawing, &layout);
  WalkEntities();
  // A copy, as reader walks again from the start below and changes its entityWalk. A walk that
  // comes to a record it has met ends with kByteBudget, at that record's position.
  const EntityWalk alone = reader->entityWalk;
  ASSERT_EQ(WalkEnd::kByteBudget, alone.end);
  ASSERT_EQ(layout.entityPositions[6], alone.endPosition);

  DrawingReader other;
  // The second reader has a walk state of its own, so records can be walked ahead without counting
  // as met in reader.
  ASSERT_TRUE(OpenDrawingBeside(&other, *reader, 64, 64));
  other.header = reader->header;
  // What a walk from 4 meets: up to 6, or on to 7.
  auto walkFrom4 = [&](int records) {
    StartEntityWalkAt(&other, layout.entityPositions[4]);
    for (int record = 0; record < records; ++record) {
      EXPECT_EQ(1, NextEntity(&other));
      SkipEntityBody(&other);
    }
    return WalkedRecords{layout.entityPositions[4], CurrentPosition(&other),
                         other.entityWalk.entityCount, other.entityWalk.endTypeByte};
  };
  // Takes 4 and 5; the walk of three also takes 6. Record 5 was built as erased, which puts bit 7
  // on the LINE type 0x01: hence the 0x81 below.
  const WalkedRecords fresh = walkFrom4(2);
  const WalkedRecords intoMet = walkFrom4(3);
  CloseDrawing(&other);
  EXPECT_EQ(0x81, fresh.lastTypeByte);

  SeekEntities(reader);
  // Leaves reader just before record 4, where the other walks started, with 6 and 7 already met.
  for (int record = 0; record < 5; ++record) {  // 0, 1, 6, 7, 3
    ASSERT_EQ(1, NextEntity(reader));
    SkipEntityBody(reader);
  }
  // Refused because of record 6, which this walk has met: taking it would run past the place where
  // the cycle has to end the walk.
  EXPECT_FALSE(MayTakeWalkedRecords(*reader, intoMet));
  WalkedRecords elsewhere = fresh;
  // Records can be taken only from where the walk stands, which is 4, not 3.
  elsewhere.from = layout.entityPositions[3];
  EXPECT_FALSE(MayTakeWalkedRecords(*reader, elsewhere));
  ASSERT_TRUE(MayTakeWalkedRecords(*reader, fresh));
  TakeWalkedRecords(reader, fresh);
  // Behind 4 and 5 stands 6, met before, so the walk ends at once, as the one alone did; 5 walked
  // and 2 taken give the same 7 entities.
  EXPECT_EQ(0, NextEntity(reader));
  const EntityWalk& taken = reader->entityWalk;
  EXPECT_EQ(WalkEndName(alone.end), WalkEndName(taken.end));
  EXPECT_EQ(alone.endPosition, taken.endPosition);
  EXPECT_EQ(alone.entityCount, taken.entityCount);
  EXPECT_EQ(alone.bytesWalked, taken.bytesWalked);
  EXPECT_EQ(alone.endTypeByte, taken.endTypeByte);
  EXPECT_EQ(alone.jumpCount, taken.jumpCount);
}

}  // namespace
