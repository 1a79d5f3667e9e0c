// Damaged drawings: strings longer than their fields, records too short or too long, extended
// data that does not end at its length, jump cycles, and files cut short or with bytes
// changed. The reader never reads outside its buffers, every walk ends, and what lies whole in
// the file is read as if nothing were wrong.
#include <algorithm>
#include <random>
#include <utility>

#include "dwg/entity_bodies.h"
#include "dwg/reader_fixture.h"
#include "dwg/record_cursor.h"
#include "dwg/tables.h"

namespace {

using DamagedTest = DrawingReaderTest;

// Each long string has a field behind it, so the later checks hold only if the cursor moves on by
// the stored length and not by the number of characters kept. The 1100-byte text keeps 1023
// characters, and the rotation behind it must still come out as 1.5. Losing characters this way
// does not make a record damaged.
TEST_F(DamagedTest, StringsLongerThanTheirFieldAreCutAndTheFieldsBehindThemFound) {
  Drawing drawing = SmallDrawing(4);
  TextOptions rotated;
  rotated.rotation = 1.5;
  AddText(&drawing, 1, 2, 3, std::string(1100, 'T'), rotated);
  AddAttrib(&drawing, "TAG", std::string(300, 'V'), 0, 0, 1, rotated);
  // Both strings go into the body before the next Add call, which may move the entity list and
  // leave `block` dangling.
  WriterEntity& block = AddBlock(&drawing, 1, 2);
  block.optionFlags = 0x06;
  PutString(&block, std::string(100, 'D'));
  PutString(&block, std::string(40, 'N'));
  WriterEntity& dimension = AddEntity(&drawing, kEntityDimension);
  dimension.optionFlags = 0x0084;
  PutInt16(&dimension, 0);
  PutPoint(&dimension, 0, 0, 0);
  PutPoint(&dimension, 0, 0);
  PutString(&dimension, std::string(257, 'X'));
  PutDouble(&dimension, 7.5);
  Open(drawing);
  SeekEntities(reader);

  ASSERT_EQ(1, NextEntity(reader));
  ReadEntityBody(reader);
  EXPECT_EQ(std::string(1023, 'T'), reader->entityRecord.text);
  EXPECT_EQ(1.5, reader->entityRecord.rotation);
  EXPECT_FALSE(reader->entityRecord.damaged);
  ASSERT_EQ(1, NextEntity(reader));
  ReadEntityBody(reader);
  EXPECT_EQ(std::string(256, 'V'), reader->entityRecord.attribValue);
  EXPECT_STREQ("TAG", reader->entityRecord.attribTag);
  EXPECT_EQ(1.5, reader->entityRecord.rotation);
  ASSERT_EQ(1, NextEntity(reader));
  ReadEntityBody(reader);
  EXPECT_EQ(std::string(79, 'D'), reader->entityRecord.blockText);
  EXPECT_EQ(std::string(32, 'N'), reader->entityRecord.blockName);
  ASSERT_EQ(1, NextEntity(reader));
  ReadEntityBody(reader);
  EXPECT_EQ(std::string(256, 'X'), reader->entityRecord.dimText);
  EXPECT_EQ(7.5, reader->entityRecord.dimReals[1]);
  // The cursor must stand exactly at the record's end. Skipping 256 bytes of the text instead of
  // the stored 257 would leave it one byte short and spoil the 7.5 as well.
  EXPECT_EQ(reader->recordCursor.length, reader->recordCursor.position);
  EXPECT_EQ(0, reader->entityWalk.damagedCount);
}

// Fields beyond the record's end read as zero; the record is damaged and the walk goes on
// behind it, where its length says.
TEST_F(DamagedTest, FieldsBeyondTheRecordReadAsZeroAndTheWalkGoesOn) {
  Drawing drawing = SmallDrawing(4);
  WriterEntity& insert = AddEntity(&drawing, kEntityInsert);
  // Nine option bits announce all nine optional fields of an insertion, but the body stops after
  // the first of them.
  insert.optionFlags = 0x1FF;
  PutInt16(&insert, 3);
  PutPoint(&insert, 1, 2);
  PutDouble(&insert, 0.5);  // scale x; the rest is missing
  WriterEntity& text = AddEntity(&drawing, kEntityText);
  PutPoint(&text, 1, 2);
  PutDouble(&text, 3);
  PutInt16(&text, 1000);  // a string of 1000 bytes, of which 2 are there
  PutByte(&text, 'A');
  PutByte(&text, 'B');
  AddLine(&drawing, {0, 0, 0}, {1, 1, 1});
  Open(drawing);
  std::vector<WalkedEntity> walked = WalkEntities();
  ASSERT_EQ(3u, walked.size());
  EXPECT_TRUE(walked[0].damaged);
  EXPECT_TRUE(walked[1].damaged);
  EXPECT_FALSE(walked[2].damaged);
  EXPECT_EQ(2, reader->entityWalk.damagedCount);
  EXPECT_EQ(WalkEnd::kEndOfSection, reader->entityWalk.end);

  // WalkEntities has already run to the end of the section, so the walk starts again from the
  // first record to look at single fields.
  SeekEntities(reader);
  ASSERT_EQ(1, NextEntity(reader));
  ReadEntityBody(reader);
  EXPECT_EQ(0.5, reader->entityRecord.scale.x);
  EXPECT_EQ(0.0, reader->entityRecord.scale.y);
  EXPECT_EQ(0.0, reader->entityRecord.rowSpacing);
  ASSERT_EQ(1, NextEntity(reader));
  ReadEntityBody(reader);
  // The stored length says 1000, yet the text ends with the two bytes the record holds; nothing of
  // the LINE behind it may show up here.
  EXPECT_STREQ("AB", reader->entityRecord.text);
}

// The data part is 2026 bytes: x, y and height at 8 bytes each, a 2-byte length and 2000
// characters. That exceeds kRecordBufferSize, so the rest is dropped and the record counts as
// damaged, unlike the shortened 1100-byte text above. The next record is still found, because the
// walk moves by the record length and not by what was buffered.
TEST_F(DamagedTest, ADataPartLongerThanTheRecordBufferIsCutAndSkipped) {
  Drawing drawing = SmallDrawing(4);
  AddText(&drawing, 1, 2, 3, std::string(2000, 'L'));
  AddLine(&drawing, {0, 0, 0}, {1, 1, 7});
  Open(drawing);
  SeekEntities(reader);
  ASSERT_EQ(1, NextEntity(reader));
  ReadEntityBody(reader);
  EXPECT_TRUE(reader->entityRecord.damaged);
  EXPECT_EQ(static_cast<uint32_t>(kRecordBufferSize), reader->recordCursor.length);
  EXPECT_EQ(std::string(1023, 'L'), reader->entityRecord.text);
  ASSERT_EQ(1, NextEntity(reader));
  ReadEntityBody(reader);
  EXPECT_EQ(7.0, reader->entityRecord.points[1].z);
  EXPECT_FALSE(reader->entityRecord.damaged);
}

// An entity header takes 8 bytes, or 9 when the extraFlags byte is stored, and a jump record takes
// 8 in all. A smaller length gives no usable place for the next record (with 0 the walk would stay
// on the spot), so the walk stops at the start of the bad record.
TEST_F(DamagedTest, ARecordLengthSmallerThanItsHeaderEndsTheWalk) {
  struct Case {
    const char* what;
    uint16_t length;
    bool extraFlags;
    uint8_t type;
  };
  const Case cases[] = {{"length 0", 0, false, kEntityLine},
                        {"length 7", 7, false, kEntityLine},
                        {"length 8 with extraFlags", 8, true, kEntityLine},
                        {"jump record of length 7", 7, false, kEntityJump}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawing drawing = SmallDrawing(4);
    AddLine(&drawing, {0, 0, 0}, {1, 1, 1});
    WriterEntity& bad = c.type == kEntityJump ? AddJump(&drawing, ToMain(0))
                                              : AddLine(&drawing, {0, 0, 0}, {1, 1, 1});
    bad.recordLength = c.length;
    bad.extraFlagsByte = c.extraFlags;
    // This LINE is sound but must not be delivered, since the walk could reach it only through the
    // broken length.
    AddLine(&drawing, {0, 0, 0}, {1, 1, 1});
    DrawingLayout layout;
    Open(drawing, &layout);
    EXPECT_EQ(1u, WalkEntities().size());
    EXPECT_EQ(WalkEnd::kDamagedRecord, reader->entityWalk.end);
    EXPECT_EQ(layout.entityPositions[1], reader->entityWalk.endPosition);
  }
}

// Only the extended data length is changed; the record length stays right, so the damage is
// confined to the first LINE. With 4, the 3-byte int16 item fits and the string item is cut after
// its first byte.
TEST_F(DamagedTest, ExtendedDataThatDoesNotEndAtItsLength) {
  struct Case {
    const char* what;
    uint16_t storedLength;
  };
  // The items are an int16 item (3 bytes) and a string item (1 + 1 + 3 bytes).
  const Case cases[] = {{"length ends inside an item", 4},
                        {"length beyond the record", 60000},
                        {"length beyond the record by one", 9 + 16 + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawing drawing = SmallDrawing(4);
    WriterEntity& line = AddLine(&drawing, {1, 1, 1}, {2, 2, 2});
    EedInt16(&line, 5);
    EedString(&line, "ABC");
    line.extendedDataLength = c.storedLength;
    AddLine(&drawing, {3, 3, 3}, {4, 4, 4});
    Open(drawing);
    std::vector<WalkedEntity> walked = WalkEntities();
    ASSERT_EQ(2u, walked.size());
    EXPECT_TRUE(walked[0].damaged);
    EXPECT_FALSE(walked[1].damaged);
    // The record still holds the last entity walked, so this shows that the second LINE's
    // coordinates come out unshifted.
    EXPECT_EQ(4.0, reader->entityRecord.points[1].z);
    EXPECT_EQ(WalkEnd::kEndOfSection, reader->entityWalk.end);
  }
}

// Each jump met adds its bytes to bytesWalked, and the walk stops before the sum would pass the
// file's size. A cycle of 8-byte jumps can therefore take at most size / 8 steps.
TEST_F(DamagedTest, JumpCyclesEndWithinTheFileSize) {
  struct Case {
    const char* what;
    bool cycleInExtras;
  };
  for (const Case& c : {Case{"a jump to itself", false}, Case{"two jumps in the extras", true}}) {
    SCOPED_TRACE(c.what);
    Drawing drawing = SmallDrawing(4);
    AddLine(&drawing, {0, 0, 0}, {1, 1, 1});
    if (c.cycleInExtras) {
      // The walk enters at extras record 0, which leads to record 1, which leads back to 0.
      AddJump(&drawing, ToExtras(0));
      AddJump(&drawing, ToExtras(1), true);
      AddJump(&drawing, ToExtras(0), true);
    } else {
      // Index 1 is this jump itself, as the LINE before it has index 0.
      AddJump(&drawing, ToMain(1));
    }
    Open(drawing);
    EXPECT_EQ(1u, WalkEntities().size());
    EXPECT_EQ(WalkEnd::kByteBudget, reader->entityWalk.end);
    EXPECT_LE(reader->entityWalk.bytesWalked, DrawingFileSize(reader));
  }
}

// Jump records whose stored lengths reach over the records above them: each lies below every
// record met, so only the count of bytes met, held to the file's size, ends the chain. It ends
// at the first record that would take the count past the size, before the LINE behind it.
TEST_F(DamagedTest, TheByteBudgetEndsAChainOfOverlappingRecords) {
  constexpr size_t kChain = 40;
  // A link takes only 8 bytes in the file, so a stored length of 1000 covers all the links above
  // it (at most 39 * 8 = 312 bytes) and more.
  constexpr uint16_t kStoredLength = 1000;
  Drawing drawing = SmallDrawing(4);
  AddLine(&drawing, {0, 0, 0}, {1, 1, 1});
  AddJump(&drawing, ToExtras(kChain - 1));
  AddLine(&drawing, {2, 2, 2}, {3, 3, 3});  // behind the chain
  // Link 0 is added first, lies lowest and leads out to the last LINE. Each later link leads to
  // the one before it, and the main list's jump enters at the top, link 39.
  for (size_t link = 0; link < kChain; ++link)
    AddJump(&drawing, link == 0 ? ToMain(2) : ToExtras(link - 1), true).recordLength =
        kStoredLength;
  DrawingLayout layout;
  Open(drawing, &layout);

  // The records in walk order with the bytes of each that the file holds.
  std::vector<std::pair<int64_t, int64_t>> met = {
      {layout.entityPositions[0], layout.entityPositions[1] - layout.entityPositions[0]},
      {layout.entityPositions[1], 8}};
  // Runs from link 39 down to 0, the order in which the jumps lead. A record counts only up to the
  // file's end, so with the links last in the file the top one counts 8 bytes, the next 16, then
  // 24; all 40 would add up to 6560.
  for (size_t link = kChain; link-- > 0;) {
    const int64_t position = layout.extrasPositions[link];
    met.push_back({position, std::min<int64_t>(kStoredLength, layout.fileSize - position)});
  }
  // Repeats the walk's own accounting: a record is taken while its bytes fit into the remaining
  // budget, an exact fit included. Afterwards `trip` is the index of the first record refused.
  int64_t budget = layout.fileSize;
  size_t trip = 0;
  while (met[trip].second <= budget) budget -= met[trip++].second;
  // These two keep the test meaningful: the LINE, the first jump and at least two overlapping
  // links were taken, and the budget ran out before the chain did.
  ASSERT_GT(trip, 3u);
  ASSERT_LT(trip, met.size());

  const std::vector<WalkedEntity> walked = WalkEntities();
  ASSERT_EQ(1u, walked.size());
  EXPECT_EQ(WalkEnd::kByteBudget, reader->entityWalk.end);
  // The walk reports the start of the refused record, whose bytes are not part of bytesWalked.
  EXPECT_EQ(met[trip].first, reader->entityWalk.endPosition);
  EXPECT_EQ(layout.fileSize - budget, reader->entityWalk.bytesWalked);
}

// With the top bit clear, an address counts from the file's start; with it set, the remaining bits
// count from extrasStart. So 0x83FFFFFF means extrasStart + 0x03FFFFFF, and 0x80000000 with an
// extrasStart of -100 means position -100. A target past the end gives kEndOfFile, a negative one
// kDamagedRecord.
TEST_F(DamagedTest, JumpsOutsideTheFile) {
  struct Case {
    const char* what;
    int32_t address;
    // When empty, the header keeps the computed start of the extras area.
    std::optional<int32_t> extrasStart;
    WalkEnd end;
  };
  const Case cases[] = {
      {"beyond the end", 0x03FFFFFF, {}, WalkEnd::kEndOfFile},
      {"into the extras beyond the end", static_cast<int32_t>(0x83FFFFFF), {}, WalkEnd::kEndOfFile},
      {"before the start", static_cast<int32_t>(0x80000000), -100, WalkEnd::kDamagedRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawing drawing = SmallDrawing(4);
    AddLine(&drawing, {0, 0, 0}, {1, 1, 1});
    AddJump(&drawing, {}).jump.rawAddress = c.address;
    drawing.extrasStart = c.extrasStart;
    Open(drawing);
    EXPECT_EQ(1u, WalkEntities().size());
    EXPECT_EQ(c.end, reader->entityWalk.end);
  }
}

// A drawing with something of everything: tables, handles, extended data, an attributed
// insertion, a polyline, and a detour through the extras area.
Drawing RichDrawing() {
  // The walk takes main records 0 to 3, extras 0 and 1, then main records 6 to 8: nine entities.
  // The jump targets are indices into this order, so inserting a record means adjusting them and
  // the count that the truncation test expects.
  Drawing drawing = SmallDrawing(4);
  drawing.handlesEnabled = 1;
  AddBlockRecord(&drawing, "VALVE", 0x40);
  AddLayerRecord(&drawing, "PIPES");
  AddLine(&drawing, {0, 0, 0}, {1, 1, 1}).handle = Bytes{0x01, 0x2A};
  WriterEntity& text = AddText(&drawing, 1, 2, 3, "LABEL");
  EedApplication(&text, 1);
  EedString(&text, "DATA");
  EedPoint(&text, 10, 1, 2, 3);
  InsertOptions options;
  options.scaleX = 2;
  options.rotation = 0.5;
  AddInsert(&drawing, 1, 5, 6, true, options).color = 3;
  AddAttrib(&drawing, "TAG1", "VALUE1");
  AddJump(&drawing, ToExtras(0));
  drawing.extras.push_back(MakeAttrib(4, "TAG2", "VALUE2"));
  drawing.extras.push_back(MakeSeqend());
  // Main record 6 is the POLYLINE added below. A target may be named before it exists, because
  // addresses are resolved when the drawing is built.
  AddJump(&drawing, ToMain(6), true);
  AddLine(&drawing, {0, 0, 0}, {1, 1, 1});  // jumped over
  AddPolyline(&drawing);
  AddVertex(&drawing, 1, 2);
  AddSeqend(&drawing);
  return drawing;
}

// When the header is not read, the other fields keep these defaults; kWalking as the end then
// means that no walk was made.
struct PassOutcome {
  HeaderResult header = HeaderResult::kUnknownVersion;
  bool blocksSound = false;
  bool layersSound = false;
  std::vector<WalkedEntity> walked;
  WalkEnd end = WalkEnd::kWalking;
};

// Seeks once and reads the records in sequence. The first failure ends it, so a count that is too
// large stops where the reads do, and a count of zero or less passes once the seek works.
bool ReadTable(DrawingReader* reader, bool (*seek)(DrawingReader*), bool (*read)(DrawingReader*),
               int32_t count) {
  if (!seek(reader)) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!read(reader)) return false;
  return true;
}

// The calls the drawing pass makes, with the walk made even when a table is damaged.
PassOutcome RunPass(DrawingReaderTest* test, const Bytes& bytes) {
  PassOutcome outcome;
  outcome.header = test->OpenBytesForPass(bytes);
  if (outcome.header != HeaderResult::kRead) return outcome;
  DrawingReader* reader = test->ReaderForPass();
  const DrawingHeader& header = reader->header;
  outcome.blocksSound =
      ReadTable(reader, SeekBlockTable, ReadBlockRecord, header.blockTable.recordCount);
  outcome.layersSound =
      ReadTable(reader, SeekLayerTable, ReadLayerRecord, header.layerTable.recordCount);
  outcome.walked = test->WalkForPass();
  outcome.end = reader->entityWalk.end;
  return outcome;
}

// Tries every length from one byte short down to 1. The walk passes through the extras area before
// the POLYLINE, so a cut there also loses the main records behind the detour, though their bytes
// are present. That is why the result is compared as a prefix of the full walk.
TEST_F(DamagedTest, EveryTruncationReadsWhatLiesWholeInTheFile) {
  DrawingLayout layout;
  const Bytes full = BuildDrawing(RichDrawing(), &layout);
  const PassOutcome whole = RunPass(this, full);
  ASSERT_EQ(HeaderResult::kRead, whole.header);
  ASSERT_EQ(9u, whole.walked.size());
  ASSERT_EQ(WalkEnd::kEndOfSection, whole.end);
  for (size_t length = full.size() - 1; length >= 1; --length) {
    SCOPED_TRACE(length);
    const Bytes cut(full.begin(), full.begin() + static_cast<long>(length));
    const PassOutcome outcome = RunPass(this, cut);
    // The version string fills the first six bytes. With fewer the version cannot be told; from
    // six up to the header's end it is known, but the header is incomplete.
    if (length < 6) {
      ASSERT_EQ(HeaderResult::kUnknownVersion, outcome.header);
      continue;
    }
    if (static_cast<int64_t>(length) < layout.headerEnd) {
      ASSERT_EQ(HeaderResult::kDamaged, outcome.header);
      continue;
    }
    ASSERT_EQ(HeaderResult::kRead, outcome.header);
    // The tables lie one behind the other: the block table is whole once the file reaches the
    // layer table's address, and the layer table once it reaches blocksStart.
    ASSERT_EQ(static_cast<int64_t>(length) >= layout.layerTableAddress, outcome.blocksSound);
    ASSERT_EQ(static_cast<int64_t>(length) >= layout.blocksStart, outcome.layersSound);
    ASSERT_NE(WalkEnd::kWalking, outcome.end);
    // The drawing has no jump cycle, so a shortened copy must not use up the byte budget either.
    ASSERT_NE(WalkEnd::kByteBudget, outcome.end);
    ASSERT_LE(outcome.walked.size(), whole.walked.size());
    for (size_t i = 0; i < outcome.walked.size(); ++i) {
      const WalkedEntity& seen = outcome.walked[i];
      ASSERT_EQ(whole.walked[i].offset, seen.offset);
      ASSERT_EQ(whole.walked[i].type, seen.type);
      // Only the record that the cut runs through may be damaged.
      if (seen.damaged) {
        ASSERT_EQ(i + 1, outcome.walked.size());
      }
    }
  }
}

TEST_F(DamagedTest, ChangedBytesNeverMakeTheReaderRunAway) {
  const Bytes full = BuildDrawing(RichDrawing());
  // A fixed seed and plain modulo, without library distributions, repeat the same changes on every
  // run, so a failing iteration can be reproduced.
  std::mt19937 random(20240601);
  for (int iteration = 0; iteration < 400; ++iteration) {
    SCOPED_TRACE(iteration);
    Bytes bytes = full;
    const int changes = 1 + static_cast<int>(random() % 6);
    // Two changes may hit the same byte, and a new value may equal the old one, so fewer bytes
    // than drawn may differ. Header changes fall on offsets 17 to 76.
    for (int i = 0; i < changes; ++i) {
      // Mostly the entities and tables; sometimes the section values of the header.
      const size_t at =
          random() % 4 == 0 ? 17 + random() % 60 : 1727 + random() % (full.size() - 1727);
      bytes[at] = static_cast<uint8_t>(random());
    }
    const PassOutcome outcome = RunPass(this, bytes);
    if (outcome.header != HeaderResult::kRead) continue;
    ASSERT_NE(WalkEnd::kWalking, outcome.end);
    // A delivered record accounts for at least 8 bytes of a budget that is the file's size, so a
    // file of 2400 bytes can give at most 300 entities.
    ASSERT_LE(static_cast<int64_t>(outcome.walked.size()), DrawingFileSize(reader) / 8);
    ASSERT_LE(reader->entityWalk.bytesWalked, DrawingFileSize(reader));
  }
}

}  // namespace
