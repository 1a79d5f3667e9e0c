// The drawing pass decodes only what it reads: on damaged and unusual sequences it gives the
// same lines, the same outcome (and so the same message) and the same walk as the pass that
// decodes every record in full.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "drawing_writer/drawing_writer.h"
#include "dwg/drawing_reader.h"
#include "dwg/entity_stream.h"
#include "extract/attribute_values.h"
#include "extract/drawing_pass.h"
#include "extract/extract_file_fixture.h"
#include "extract/insert_snapshot.h"
#include "extract/record_writer.h"

namespace {

/// What a pass over one drawing gave.
struct PassResult {
  std::string lines;
  DrawingOutcome outcome = DrawingOutcome::kRead;  // what the run reports
  WalkEnd end = WalkEnd::kWalking;
  int64_t endPosition = 0;
  uint8_t endTypeByte = 0;
  int32_t entities = 0;
  int32_t jumps = 0;
  int32_t damagedRecords = 0;
  int64_t firstDamagedRecord = 0;
  std::vector<std::string> numberReports;  // column, value and what was written
};

void PassOverExtendedData(DrawingReader* reader) {
  if (!reader->entityRecord.hasExtendedData) return;
  BeginExtendedData(reader);
  while (NextExtendedItem(reader) != 0) {
  }
}

/// The entity walk of the pass with every record decoded in full, as dwgdump reads them.
void WalkDecodingEverything(DrawingContext* context) {
  DrawingReader* reader = &context->drawingReader;
  const EntityRecord& entity = reader->entityRecord;
  SeekEntities(reader);
  for (;;) {
    ClearAttributeValues(context);
    context->attributesFound = 0;
    if (NextEntity(reader) == 0) return;
    PassOverExtendedData(reader);
    ReadEntityBody(reader);
    if (entity.entityType != kEntityInsert || entity.erased || !entity.attribsFollow) continue;
    TakeInsertSnapshot(*reader, &context->insertSnapshot);
    bool streamEnded = false;
    do {
      if (NextEntity(reader) == 0) {
        streamEnded = true;
        break;
      }
      PassOverExtendedData(reader);
      ReadEntityBody(reader);
      if (!entity.erased && entity.entityType == kEntityAttrib)
        MatchAttribute(context, entity.attribTag, entity.attribValue);
    } while (entity.entityType != kEntitySeqend);
    if (context->attributesFound != 0) WriteExtractRecord(context, context->lineTemplate->plan);
    if (streamEnded) return;
  }
}

class PassWalkTest : public ExtractFileTest {
 protected:
  void SetUp() override {
    ExtractFileTest::SetUp();
    UseTemplate("BL:NAME C006000\nBL:HANDLE C008000\nBL:X N006002\nTAG1 C006000\nTAG2 N006001\n");
    path = "PLAN.DWG";  // relative to the scratch directory, which is current
  }

  PassResult TakeResult(DrawingOutcome outcome) {
    const EntityWalk& walk = context->drawingReader.entityWalk;
    PassResult result;
    result.lines = context->extractBytes;
    result.outcome = outcome;
    result.end = walk.end;
    result.endPosition = walk.endPosition;
    result.endTypeByte = walk.endTypeByte;
    result.entities = walk.entityCount;
    result.jumps = walk.jumpCount;
    result.damagedRecords = context->entityDamage.damagedRecords;
    result.firstDamagedRecord = context->entityDamage.firstDamagedRecord;
    for (const NumberReport& report : context->numberReports) {
      result.numberReports.push_back(std::to_string(report.column) + " " + report.value + " " +
                                     report.written);
    }
    context->extractBytes.clear();
    return result;
  }

  /// The drawing pass, which passes over what it does not read.
  PassResult Skipping(const Bytes& bytes) {
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    context->drawingPath = path;
    return TakeResult(ExtractDrawing(context));
  }

  /// The drawing pass with helpers reading the insertions, two at a time, however small the
  /// drawing, until `batchesWithoutLines` batches gave no line, and then scouts walking pieces of
  /// `scoutPieceBytes` ahead of the pass.
  PassResult WithHelpers(const Bytes& bytes, size_t batchesWithoutLines,
                         int64_t scoutPieceBytes = 2048) {
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    context->drawingPath = path;
    context->lineJobs = 3;
    context->lineHelping = LineHelping{0, 2, batchesWithoutLines, scoutPieceBytes, true};
    const DrawingOutcome outcome = ExtractDrawing(context);
    context->lineJobs = 1;
    return TakeResult(outcome);
  }

  /// The same drawing with every record decoded; the names are those the pass collected.
  PassResult Decoding(const Bytes& bytes) {
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    DrawingReader* reader = &context->drawingReader;
    EXPECT_TRUE(OpenDrawing(reader, path.c_str(), kDrawingStreamBufferSize,
                            kDrawingStreamBufferSize, kDrawingStreamBufferSize));
    EXPECT_EQ(HeaderResult::kRead, ReadDrawingHeader(reader));
    WalkDecodingEverything(context);
    CloseDrawing(reader);
    const WalkEnd end = reader->entityWalk.end;
    const bool brokeOff = end == WalkEnd::kDamagedRecord || end == WalkEnd::kByteBudget;
    return TakeResult(brokeOff ? DrawingOutcome::kDamaged : DrawingOutcome::kRead);
  }

  void ExpectSameAsDecoding(const Bytes& bytes, const std::string& what) {
    const PassResult skipping = Skipping(bytes);
    const PassResult decoding = Decoding(bytes);
    EXPECT_EQ(decoding.lines, skipping.lines) << what;
    EXPECT_EQ(static_cast<int>(decoding.outcome), static_cast<int>(skipping.outcome)) << what;
    EXPECT_EQ(WalkEndName(decoding.end), WalkEndName(skipping.end)) << what;
    EXPECT_EQ(decoding.endPosition, skipping.endPosition) << what;
    EXPECT_EQ(decoding.entities, skipping.entities) << what;
    EXPECT_EQ(decoding.jumps, skipping.jumps) << what;
    // With helpers, the same again, and the same damaged records: helpers to the end, and the
    // pass alone once a batch gave no line.
    for (const size_t batchesWithoutLines : {SIZE_MAX, size_t{1}}) {
      const PassResult helped = WithHelpers(bytes, batchesWithoutLines);
      EXPECT_EQ(skipping.lines, helped.lines) << what;
      EXPECT_EQ(static_cast<int>(skipping.outcome), static_cast<int>(helped.outcome)) << what;
      EXPECT_EQ(WalkEndName(skipping.end), WalkEndName(helped.end)) << what;
      EXPECT_EQ(skipping.endPosition, helped.endPosition) << what;
      EXPECT_EQ(skipping.entities, helped.entities) << what;
      EXPECT_EQ(skipping.jumps, helped.jumps) << what;
      EXPECT_EQ(skipping.damagedRecords, helped.damagedRecords) << what;
      EXPECT_EQ(skipping.firstDamagedRecord, helped.firstDamagedRecord) << what;
    }
  }

  std::string path;
};

/// The block PART, the layer 0, handles on from AC1006.
Drawing BaseDrawing(int16_t version) {
  Drawing drawing;
  drawing.version = version;
  drawing.handlesEnabled = version >= 3 ? 1 : 0;
  AddBlockRecord(&drawing, "PART");
  AddLayerRecord(&drawing, "0");
  return drawing;
}

WriterEntity& AddHandledInsert(Drawing* drawing, double x) {
  WriterEntity& insert = AddInsert(drawing, 0, x, 2.0, true);
  if (drawing->version >= 3) insert.handle = Bytes{2, 0x01, 0x2A};
  return insert;
}

/// A line with extended data, which the pass passes over.
WriterEntity& AddLineWithData(Drawing* drawing) {
  WriterEntity& line = AddLine(drawing, {0, 0, 0}, {1, 1, 0});
  EedString(&line, "APP");
  EedPoint(&line, 10, 1, 2, 3);
  EedInt16(&line, 7);
  return line;
}

/// A good sequence: an insertion, two attributes and the SEQEND.
void AddSequence(Drawing* drawing, double x) {
  AddHandledInsert(drawing, x);
  AddAttrib(drawing, "TAG1", "V" + std::to_string(static_cast<int>(x)));
  AddAttrib(drawing, "tag2", "12.5");
  AddSeqend(drawing);
}

struct SequenceCase {
  const char* name;
  void (*build)(Drawing* drawing);
};

void AddPadding(WriterEntity* entity, size_t count) {
  for (size_t i = 0; i < count; ++i) PutByte(entity, static_cast<uint8_t>(i));
}

const SequenceCase kSequenceCases[] = {
    {"good sequences between lines with extended data",
     [](Drawing* d) {
       AddLineWithData(d);
       AddSequence(d, 1);
       AddLineWithData(d);
       AddSequence(d, 2);
     }},
    {"extended data running past a skipped record's end",
     [](Drawing* d) {
       AddLineWithData(d).extendedDataLength = 400;
       AddSequence(d, 1);
       AddLineWithData(d).extendedDataLength = 1;  // ends inside an item
       AddSequence(d, 2);
     }},
    {"extended data running past an attribute's end",
     [](Drawing* d) {
       AddHandledInsert(d, 1);
       WriterEntity& attrib = AddAttrib(d, "TAG1", "A");
       EedString(&attrib, "APP");
       attrib.extendedDataLength = 300;
       AddAttrib(d, "TAG2", "3");
       AddSeqend(d);
     }},
    {"attributes with extended data of every item form, some ending beyond it",
     [](Drawing* d) {
       auto everyForm = [](WriterEntity* attrib) {
         EedString(attrib, "APP");
         EedApplication(attrib, 2);
         EedControl(attrib, true);
         EedLayer(attrib, 1);
         EedBinary(attrib, Bytes(200, 0x41));  // longer than the 127 bytes kept
         EedHandle(attrib, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
         for (uint8_t code : {10, 11, 12, 13}) EedPoint(attrib, code, 1, 2, 3);
         for (uint8_t code : {40, 41, 42}) EedReal(attrib, code, 0.5);
         EedInt16(attrib, 7);
         EedInt32(attrib, 70000);
         EedRaw(attrib, Bytes{99});  // a code of no value
       };
       AddHandledInsert(d, 1);
       everyForm(&AddAttrib(d, "TAG1", "EVERY"));
       everyForm(&AddAttrib(d, "TAG2", "6"));
       AddSeqend(d);
       AddHandledInsert(d, 2);
       WriterEntity& cut = AddAttrib(d, "TAG1", "CUT");
       EedPoint(&cut, 10, 1, 2, 3);
       cut.extendedDataLength = 20;  // the point goes on beyond the extended data
       WriterEntity& counted = AddAttrib(d, "TAG2", "7");
       EedRaw(&counted, Bytes{0});  // a string whose length byte is beyond the extended data
       AddSeqend(d);
       AddHandledInsert(d, 3);
       WriterEntity& empty = AddAttrib(d, "TAG1", "EMPTY");
       empty.extendedData = Bytes{};
       WriterEntity& binary = AddAttrib(d, "TAG2", "8");
       EedBinary(&binary, Bytes(10, 0x42));
       binary.extendedDataLength = 5;  // its bytes go on beyond the extended data
       AddSeqend(d);
       AddSequence(d, 4);
     }},
    {"erased attributes and an erased insertion",
     [](Drawing* d) {
       AddHandledInsert(d, 1);
       AddAttrib(d, "TAG1", "GONE").typeByte = 0x90;
       AddAttrib(d, "TAG2", "4");
       AddSeqend(d);
       AddHandledInsert(d, 2).typeByte = 0x8E;  // its attributes are ordinary entities
       AddAttrib(d, "TAG1", "ORPHAN");
       AddSeqend(d);
       AddSequence(d, 3);
     }},
    {"attributes behind an insertion without them, and an erased SEQEND",
     [](Drawing* d) {
       AddInsert(d, 0, 1.0, 1.0, false);
       AddAttrib(d, "TAG1", "STRAY");
       AddSeqend(d);
       AddHandledInsert(d, 2);
       AddAttrib(d, "TAG1", "B");
       AddSeqend(d).typeByte = 0x91;
       AddSequence(d, 3);
     }},
    {"records longer than their fields, one beyond the record buffer",
     [](Drawing* d) {
       AddPadding(&AddLine(d, {0, 0, 0}, {1, 1, 0}), 40);
       AddPadding(&AddLine(d, {0, 0, 0}, {1, 1, 0}), 3000);
       AddHandledInsert(d, 1);
       AddPadding(&AddAttrib(d, "TAG1", "PADDED"), 30);
       AddPadding(&AddAttrib(d, "TAG2", "2"), 2000);
       AddSeqend(d);
     }},
    {"attribute strings cut off by the record length",
     [](Drawing* d) {
       AddHandledInsert(d, 1);
       AddAttrib(d, "TAG1", "LONG VALUE").recordLength = 40;
       AddAttrib(d, "TAG2", "5");
       AddSeqend(d);
       AddSequence(d, 2);
     }},
    {"a jump inside a sequence, into the extras and back",
     [](Drawing* d) {
       AddHandledInsert(d, 1);
       AddAttrib(d, "TAG1", "MAIN");
       AddJump(d, ToExtras(0));
       AddLine(d, {0, 0, 0}, {1, 1, 0});  // jumped over
       AddSequence(d, 2);
       d->extras.push_back(MakeAttrib(d->version, "TAG2", "7"));
       d->extras.push_back(MakeSeqend());
       AddJump(d, ToMain(4), true);
     }},
    {"a jump inside a sequence back to its insertion",
     [](Drawing* d) {
       AddLine(d, {0, 0, 0}, {1, 1, 0});
       AddHandledInsert(d, 1);
       AddAttrib(d, "TAG1", "LOOP");
       AddJump(d, ToMain(1));
       AddSeqend(d);
     }},
    {"an ending type inside a sequence",
     [](Drawing* d) {
       AddSequence(d, 1);
       AddHandledInsert(d, 2);
       AddAttrib(d, "TAG1", "LAST");
       AddLine(d, {0, 0, 0}, {1, 1, 0}).typeByte = 0x05;
       AddSeqend(d);
     }},
    {"a sequence cut off by the end of the section",
     [](Drawing* d) {
       AddSequence(d, 1);
       AddHandledInsert(d, 2);
       AddAttrib(d, "TAG1", "CUT");
       d->afterEntities = Bytes{0x10, 0x00, 0x30, 0x00};
     }},
    {"attributes with every common field, a handle count above 8 among them",
     [](Drawing* d) {
       AddHandledInsert(d, 1);
       WriterEntity& full = AddAttrib(d, "TAG1", "FULL");
       full.color = 3;
       full.linetypeIndex = 2;
       full.elevation = 1.5;
       full.thickness = 0.5;
       full.handle = Bytes{1, 2, 3};
       full.extraWord = 9;
       WriterEntity& countOnly = AddAttrib(d, "TAG2", "6");
       countOnly.entityFlags = 0x20;  // a handle count of 9: the count alone is taken
       countOnly.body.insert(countOnly.body.begin(), 9);
       AddSeqend(d);
       AddSequence(d, 2);
     }},
    {"a type that ends the walk between sequences",
     [](Drawing* d) {
       AddSequence(d, 1);
       AddLine(d, {0, 0, 0}, {1, 1, 0}).typeByte = 0x0A;
       AddSequence(d, 2);
     }},
    {"a record length shorter than its header",
     [](Drawing* d) {
       AddSequence(d, 1);
       AddLine(d, {0, 0, 0}, {1, 1, 0}).recordLength = 5;
       AddSequence(d, 2);
     }},
    {"texts holding a NUL, the tag cut there matching a column",
     [](Drawing* d) {
       AddHandledInsert(d, 1);
       AddAttrib(d, std::string("TAG1\0LONGER THAN A WORD", 23), std::string("V\0W", 3));
       AddAttrib(d, std::string("TAG2\0", 5), "7");
       AddAttrib(d, std::string("TAG1_AND_MORE\0", 14), "NOT A COLUMN'S");
       AddSeqend(d);
     }},
    {"a jump back below records met, the sequence running on into them",
     [](Drawing* d) {
       AddHandledInsert(d, 1);
       AddAttrib(d, "TAG1", "FIRST");
       AddJump(d, ToMain(5));
       AddAttrib(d, "TAG2", "1");  // 3: reached by the jump back
       AddLine(d, {0, 0, 0}, {1, 1, 0});
       AddAttrib(d, "TAG2", "2");  // 5: met before
       AddJump(d, ToMain(3));
       AddSeqend(d);
     }},
    {"a jump back below records met, the walk running on into them between sequences",
     [](Drawing* d) {
       AddSequence(d, 1);
       AddJump(d, ToMain(7));
       for (int i = 0; i < 4; ++i) AddLine(d, {0, 0, 0}, {1, 1, 0});  // 5 to 8; 7 met first
       AddSequence(d, 2);
       AddJump(d, ToMain(5));
     }},
    {"sequences across the stream buffer's edges",
     [](Drawing* d) {
       for (int i = 0; i < 900; ++i) {
         if (i % 7 == 0) {
           AddSequence(d, i);
         } else if (i % 3 == 0) {
           AddLineWithData(d);
         } else {
           AddLine(d, {0, 0, 0}, {1, 1, 0});
         }
       }
     }},
};

TEST_F(PassWalkTest, DamagedSequencesGiveWhatTheFullDecoderGives) {
  for (const SequenceCase& c : kSequenceCases) {
    for (int16_t version = 0; version <= 4; ++version) {
      Drawing drawing = BaseDrawing(version);
      c.build(&drawing);
      ExpectSameAsDecoding(BuildDrawing(drawing),
                           std::string(c.name) + ", version " + std::to_string(version));
    }
  }
}

// The file ends anywhere: inside an insertion, an attribute, its strings, its extended data,
// a jump record or a skipped record. The entities lie in the extras area, at the file's end,
// behind the tables.
TEST_F(PassWalkTest, DrawingsCutAnywhereGiveWhatTheFullDecoderGives) {
  Drawing drawing = BaseDrawing(4);
  AddJump(&drawing, ToExtras(0));
  std::vector<WriterEntity>& extras = drawing.extras;
  WriterEntity line = MakeLine(4, {0, 0, 0}, {1, 1, 0});
  EedString(&line, "APP");
  extras.push_back(line);
  extras.push_back(MakeInsert(4, 0, 1.0, 2.0, true));
  extras.back().handle = Bytes{2, 0x01, 0x2A};
  extras.push_back(MakeAttrib(4, "TAG1", "VALUE"));
  EedString(&extras.back(), "APP");
  WriterEntity jump;
  jump.type = kEntityJump;
  jump.jump = ToExtras(5);
  extras.push_back(jump);
  extras.push_back(MakeLine(4, {0, 0, 0}, {1, 1, 0}));  // jumped over
  extras.push_back(MakeAttrib(4, "TAG2", "9"));
  extras.push_back(MakeSeqend());
  extras.push_back(line);
  DrawingLayout layout;
  const Bytes whole = BuildDrawing(drawing, &layout);
  for (int64_t size = layout.extrasStart; size <= layout.fileSize; ++size) {
    const Bytes cut(whole.begin(), whole.begin() + size);
    ExpectSameAsDecoding(cut, "cut at " + std::to_string(size));
  }
}

// Random changes to the bytes of the entities: lengths, types, flags and strings gone wrong.
TEST_F(PassWalkTest, MutatedEntitiesGiveWhatTheFullDecoderGives) {
  Drawing drawing = BaseDrawing(4);
  for (int i = 0; i < 12; ++i) {
    AddLineWithData(&drawing);
    AddSequence(&drawing, i);
  }
  AddJump(&drawing, ToExtras(0));
  drawing.extras.push_back(MakeInsert(4, 0, 5.0, 5.0, true));
  drawing.extras.push_back(MakeAttrib(4, "TAG1", "EXTRA"));
  drawing.extras.push_back(MakeSeqend());
  DrawingLayout layout;
  const Bytes whole = BuildDrawing(drawing, &layout);
  std::mt19937 random(11);
  for (int mutant = 0; mutant < 400; ++mutant) {
    Bytes bytes = whole;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int change = 0; change < changes; ++change) {
      const bool inExtras = random() % 5 == 0;
      const int64_t from = inExtras ? layout.extrasStart : layout.entitiesStart;
      const int64_t to = inExtras ? layout.fileSize : layout.entitiesEnd;
      const size_t at = static_cast<size_t>(from + random() % (to - from));
      const uint8_t kTelling[] = {0x00, 0x0E, 0x10, 0x11, 0x12, 0x40, 0x80, 0x8E, 0x90, 0xFF};
      bytes[at] = random() % 2 ? static_cast<uint8_t>(random()) : kTelling[random() % 10];
    }
    ExpectSameAsDecoding(bytes, "mutant " + std::to_string(mutant));
  }
}

// A drawing too big to be read whole into memory: the helpers read the insertions' records from
// its file themselves, intact and with records damaged anywhere.
// Several buffers of the stream long (read ahead with helpers), with a jump from the middle into
// the extras and back over a stretch of the main entities.
TEST_F(PassWalkTest, BigDrawingsReadFromTheirFileGiveWhatTheFullDecoderGives) {
  Drawing drawing = BaseDrawing(4);
  for (int i = 0; i < 6000; ++i) {
    AddLineWithData(&drawing);
    AddSequence(&drawing, i);
    if (i == 2000) {
      AddJump(&drawing, ToExtras(0));
      drawing.extras.push_back(MakeLine(drawing.version, {0, 0, 0}, {1, 1, 0}));
      AddJump(&drawing, ToMain(drawing.entities.size() + 600), true);
    }
  }
  DrawingLayout layout;
  const Bytes whole = BuildDrawing(drawing, &layout);
  ASSERT_GT(layout.fileSize, 2 * kBigDrawingMainBufferSize);
  ExpectSameAsDecoding(whole, "intact");
  std::mt19937 random(5);
  for (int mutant = 0; mutant < 12; ++mutant) {
    Bytes bytes = whole;
    const int64_t span = layout.entitiesEnd - layout.entitiesStart;
    bytes[static_cast<size_t>(layout.entitiesStart + random() % span)] =
        static_cast<uint8_t>(random());
    ExpectSameAsDecoding(bytes, "mutant " + std::to_string(mutant));
  }
}

// A drawing whose first insertions give no line is walked on with scouts walking pieces ahead of
// the pass, however small the pieces: with the bytes of records inside texts that look like
// chains of headers, jumps, damaged records, attributes whose tags pass the filter and match no
// column, lines far on in the drawing, and the file cut anywhere near its end, the same lines,
// reports and walk as the pass alone.
TEST_F(PassWalkTest, ScoutedWalksGiveWhatThePassAloneGives) {
  // A text of 17 records' headers, the last a SEQEND's, each 12 bytes long.
  std::string chain;
  for (int record = 0; record < 17; ++record) {
    chain += std::string(record == 16 ? "\x11" : "\x01", 1) + std::string("\x00\x0c\x00", 3) +
             std::string(8, '\x01');
  }
  // `count` sequences; `atEnd`: without jumps, the entities at the end of the file (behind the
  // tables, where the file can cut them), the stream running on beyond it.
  auto build = [&](int count, bool atEnd) {
    Drawing drawing = BaseDrawing(4);
    for (int i = 0; i < count; ++i) {
      AddLineWithData(&drawing);
      AddHandledInsert(&drawing, i);
      AddAttrib(&drawing, "TAG9", i % 3 == 0 ? chain : "NO COLUMN'S");
      AddAttrib(&drawing, "tags", "2.25");
      if (i % 53 == 7) {  // a damaged attribute: its extended data runs beyond it
        WriterEntity& attrib = AddAttrib(&drawing, "TAG9", "OVERRUN");
        EedString(&attrib, "APP");
        attrib.extendedDataLength = 300;
      }
      if (i == count / 2 || i == count - 3) AddAttrib(&drawing, "TAG1", "LINE " + chain);
      if (i % 97 == 50) AddAttrib(&drawing, "TAG2", "1.125");  // a number report
      AddSeqend(&drawing);
      if (i % 37 == 11 && !atEnd) {
        const size_t back = drawing.entities.size() + 2;
        AddJump(&drawing, ToExtras(drawing.extras.size()));
        AddLine(&drawing, {0, 0, 0}, {1, 1, 0});  // jumped over
        drawing.extras.push_back(MakeLine(4, {0, 0, 0}, {1, 1, 0}));
        AddJump(&drawing, ToMain(back), true);
      }
    }
    DrawingLayout layout;
    if (atEnd) {
      drawing.extras = std::move(drawing.entities);
      drawing.entities.clear();
      BuildDrawing(drawing, &layout);
      drawing.entitiesStart = static_cast<int32_t>(layout.extrasStart);
      drawing.entitiesEnd = INT32_MAX - 1;
      drawing.extrasStart = INT32_MAX;
    }
    Bytes bytes = BuildDrawing(drawing, &layout);
    return std::make_pair(bytes, layout);
  };
  struct Variant {
    const char* name;
    int count;
    bool atEnd;
  };
  for (const Variant variant : {Variant{"small", 260, false}, Variant{"big", 2600, false},
                                Variant{"at the end", 200, true}}) {
    const auto [whole, layout] = build(variant.count, variant.atEnd);
    std::vector<int64_t> sizes{layout.fileSize};
    if (variant.atEnd) {
      for (int64_t size = layout.fileSize - 300; size < layout.fileSize; size += 7)
        sizes.push_back(size);
    }
    for (const int64_t size : sizes) {
      const Bytes bytes(whole.begin(), whole.begin() + size);
      const PassResult alone = Skipping(bytes);
      EXPECT_FALSE(alone.lines.empty()) << variant.name;
      for (const int64_t piece : {int64_t{40}, int64_t{97}, int64_t{1500}}) {
        const PassResult scouted = WithHelpers(bytes, 1, piece);
        const std::string what = std::string(variant.name) + ", cut at " + std::to_string(size) +
                                 ", pieces of " + std::to_string(piece);
        EXPECT_EQ(alone.lines, scouted.lines) << what;
        EXPECT_EQ(static_cast<int>(alone.outcome), static_cast<int>(scouted.outcome)) << what;
        EXPECT_EQ(WalkEndName(alone.end), WalkEndName(scouted.end)) << what;
        EXPECT_EQ(alone.endPosition, scouted.endPosition) << what;
        EXPECT_EQ(alone.endTypeByte, scouted.endTypeByte) << what;
        EXPECT_EQ(alone.entities, scouted.entities) << what;
        EXPECT_EQ(alone.jumps, scouted.jumps) << what;
        EXPECT_EQ(alone.damagedRecords, scouted.damagedRecords) << what;
        EXPECT_EQ(alone.firstDamagedRecord, scouted.firstDamagedRecord) << what;
        EXPECT_EQ(alone.numberReports, scouted.numberReports) << what;
      }
    }
  }
}

// A run that ends at a hand-over of the lines: with helpers the pass hands over the same pieces
// and stops where the pass alone stops, whichever piece ends the run.
TEST_F(PassWalkTest, ARunEndedAtAHandOverStopsWhereThePassAloneStops) {
  UseTemplate("BL:NAME C006000\nTAG1 C200000\nTAG2 N006001\n");  // a line of about 215 bytes
  Drawing drawing = BaseDrawing(4);
  for (int i = 0; i < 16000; ++i) {  // 3.3 MiB of lines: three pieces, then the rest
    AddLineWithData(&drawing);
    AddSequence(&drawing, i);
  }
  ASSERT_TRUE(WriteFileBytes(path, BuildDrawing(drawing)));
  context->drawingPath = path;
  for (const size_t endingPiece : {size_t{1}, size_t{3}, SIZE_MAX}) {
    std::vector<std::string> pieces[2];
    DrawingOutcome outcomes[2];
    for (const int jobs : {1, 4}) {
      std::vector<std::string>& taken = pieces[jobs == 1 ? 0 : 1];
      context->lineJobs = jobs;
      context->lineHelping = LineHelping{0, 2, SIZE_MAX};
      context->handOverExtractBytes = [&](DrawingContext* full) {
        taken.push_back(full->extractBytes);
        full->extractBytes.clear();
        return taken.size() < endingPiece;
      };
      outcomes[jobs == 1 ? 0 : 1] = ExtractDrawing(context);
      context->handOverExtractBytes = nullptr;
      if (!context->extractBytes.empty()) taken.push_back(context->extractBytes);
      context->extractBytes.clear();
    }
    const std::string what = "ending at piece " + std::to_string(endingPiece);
    EXPECT_EQ(static_cast<int>(endingPiece == SIZE_MAX ? DrawingOutcome::kRead
                                                       : DrawingOutcome::kStopped),
              static_cast<int>(outcomes[0]))
        << what;
    EXPECT_EQ(static_cast<int>(outcomes[0]), static_cast<int>(outcomes[1])) << what;
    EXPECT_EQ(pieces[0], pieces[1]) << what;
    EXPECT_EQ(endingPiece == SIZE_MAX ? 4u : endingPiece, pieces[0].size()) << what;
  }
  context->lineJobs = 1;
}

// A drawing read through the streams, its entities running over the main stream's buffer's
// end: moved on a byte at a time, the end cuts each of the records of a group at each place
// (a header, an attribute's strings and extended data, a record passed in place).
TEST_F(PassWalkTest, RecordsCutByTheBufferEndGiveWhatTheFullDecoderGives) {
  auto build = [](size_t padding, DrawingLayout* layout) {
    Drawing drawing = BaseDrawing(4);
    AddPadding(&AddLine(&drawing, {0, 0, 0}, {1, 1, 0}), padding);
    for (int i = 0; i < 1400; ++i) {
      AddLineWithData(&drawing);
      AddHandledInsert(&drawing, i);
      EedString(&AddAttrib(&drawing, "TAG1", "WITH DATA"), "APP");
      AddAttrib(&drawing, "tag2", "12.5");
      AddSeqend(&drawing);
    }
    return BuildDrawing(drawing, layout);
  };
  DrawingLayout layout;
  build(0, &layout);
  const int64_t edge = kBigDrawingMainBufferSize;
  ASSERT_GT(layout.fileSize, kWholeDrawingBound);
  ASSERT_GT(layout.entitiesEnd, edge + 1000);
  // The group that the buffer's end cuts, and the length of a group: the padding that moves it
  // over every byte of that group.
  size_t cut = 1;
  while (layout.entityPositions[cut + 5] <= edge) cut += 5;
  const int64_t group = layout.entityPositions[cut + 5] - layout.entityPositions[cut];
  for (int64_t padding = 0; padding <= group; ++padding) {
    ExpectSameAsDecoding(build(static_cast<size_t>(padding), &layout),
                         "padded by " + std::to_string(padding));
  }
}

}  // namespace
