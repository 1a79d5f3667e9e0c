// The record layouts read three ways: taken field by field by the decoder, passed over by the
// drawing pass, and queried by dwgdump. Passing a layout's rows must take the bytes that taking
// them takes, for every type, version and presence bit, and an attribute's texts read in place
// must be those the decoder keeps, behind any common fields.
#include "dwg/record_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dwg/entity_bodies.h"
#include "dwg/entity_layouts.h"
#include "dwg/reader_fixture.h"

namespace {

// Where the cursor ends after the rows of a layout, taken and passed, over `data`.
template <const auto& kRows>
void ExpectPassTakesWhatTakeTakes(const std::vector<unsigned char>& data,
                                  const RecordFacts& facts) {
  RecordCursor taken, passed;
  StartRecordCursor(&taken, data.data(), static_cast<uint32_t>(data.size()));
  StartRecordCursor(&passed, data.data(), static_cast<uint32_t>(data.size()));
  auto entity = std::make_unique<EntityRecord>();
  TakeLayoutRows<kRows>(&taken, entity.get(), facts);
  PassLayoutRows<kRows, kRows.size()>(&passed, facts);
  ASSERT_EQ(taken.position, passed.position)
      << "version " << facts.version << " options " << facts.optionFlags << " flags "
      << int{facts.entityFlags} << " extra " << int{facts.extraFlags};
  ASSERT_EQ(taken.overrun, passed.overrun);
}

template <const auto&... kLayouts>
void CheckLayouts() {
  // Fill bytes give strings of 0, 257 and 1285 bytes and handle counts of 0, 1, 5 and 255; the
  // short part data makes the fields run beyond it.
  const std::vector<unsigned char> fills = {0x00, 0x01, 0x05, 0xFF};
  std::vector<uint16_t> options = {0x0000, 0xFFFF, 0x4020, 0x41E0};
  for (int bit = 0; bit < 16; ++bit) options.push_back(static_cast<uint16_t>(1u << bit));
  for (unsigned char fill : fills) {
    for (size_t length : {size_t{3000}, size_t{40}}) {
      const std::vector<unsigned char> data(length, fill);
      for (int16_t version = kVersionAC1002; version <= kVersionAC1009; ++version) {
        for (uint16_t option : options) {
          for (uint8_t flags : {0x00, 0xFF, 0x04, 0x20, 0x2B}) {
            for (uint8_t extra : {0x00, 0x04}) {
              for (bool sequenceOpen : {false, true}) {
                const RecordFacts facts{version, option, flags, extra, sequenceOpen};
                (ExpectPassTakesWhatTakeTakes<kLayouts>(data, facts), ...);
              }
            }
          }
        }
      }
    }
  }
}

TEST(RecordLayoutTest, PassingTheRowsTakesTheBytesTheDecoderTakes) {
  CheckLayouts<kLineLayout, kPointLayout, kCircleLayout, kShapeLayout, kTextLayout, kArcLayout,
               kFourCornerLayout, kBlockLayout, kCommonOnlyLayout, kInsertLayout, kAttdefLayout,
               kAttribLayout, kSeqendLayout, kPolylineLayout, kVertexLayout, k3dLineLayout,
               k3dFaceLayout, kDimensionLayout, kViewportLayout>();
}

TEST(RecordLayoutTest, EveryDeliveredTypeHasItsLayoutAndName) {
  for (int type = 0; type < 128; ++type) {
    const TypeLayout& layout = LayoutOfType(static_cast<uint8_t>(type));
    const bool delivered = !EndsWalk(static_cast<uint8_t>(type)) && type != kEntityJump;
    EXPECT_EQ(delivered, layout.decode != nullptr) << type;
    EXPECT_EQ(delivered || type == kEntityJump, *EntityTypeName(static_cast<uint8_t>(type)) != 0)
        << type;
    if (delivered) {
      EXPECT_GE(layout.rowCount, kCommonRowCount) << type;
    }
  }
}

class AttribInPlaceTest : public DrawingReaderTest {};

// The value and tag that the pass reads in place, and those that the decoder keeps.
TEST_F(AttribInPlaceTest, TheTextsReadInPlaceAreThoseTheDecoderKeeps) {
  struct Case {
    const char* name;
    int16_t version;
    void (*set)(WriterEntity*);
    bool aligned = true;  // false: the fields are read from the wrong bytes, alike both ways
  };
  const Case cases[] = {
      {"no common field", 0, [](WriterEntity*) {}},
      {"color and a one-byte linetype", 2,
       [](WriterEntity* e) {
         e->color = 7;
         e->linetypeIndex = 3;
       }},
      {"two-byte linetype, elevation and thickness", 4,
       [](WriterEntity* e) {
         e->linetypeIndex = 300;
         e->elevation = 5.0;
         e->thickness = 1.5;
       }},
      {"a handle of three bytes", 3,
       [](WriterEntity* e) {
         e->handle = Bytes{0x12, 0x34, 0x56};
       }},
      {"a handle count above eight", 4,
       [](WriterEntity* e) { e->handle = Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}; }, false},
      {"the extra word", 4, [](WriterEntity* e) { e->extraWord = 0x1234; }},
      {"the extra word bit before AC1009 stores none", 3,
       [](WriterEntity* e) { e->extraFlagBits = 0x04; }},
      {"everything with extended data", 4,
       [](WriterEntity* e) {
         e->color = 0;
         e->linetypeIndex = -2;
         e->elevation = 1.0;
         e->thickness = 2.0;
         e->handle = Bytes{0xAB, 0xCD};
         e->extraWord = 7;
         EedString(e, "APP");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drawing drawing = SmallDrawing(c.version);
    TextOptions options;
    options.rotation = 30.0;
    options.styleIndex = 2;
    c.set(&AddAttrib(&drawing, "PART_NO", " A-100 ", 1.0, 2.0, 2.5, options));
    Open(drawing);
    SeekEntities(reader);
    ASSERT_EQ(1, NextEntity(reader));
    std::string_view tag, value;
    ReadAttribTextsInPlace(reader, &tag, &value);
    const std::string tagInPlace(tag), valueInPlace(value);
    CloseDrawing(reader);
    ReadFirstEntity(drawing);
    if (c.aligned) {
      EXPECT_EQ("PART_NO", std::string(reader->entityRecord.attribTag));
      EXPECT_EQ(" A-100 ", std::string(reader->entityRecord.attribValue));
      EXPECT_EQ(30.0, reader->entityRecord.rotation);
    }
    EXPECT_EQ(tagInPlace, reader->entityRecord.attribTag);
    EXPECT_EQ(valueInPlace, reader->entityRecord.attribValue);
  }
}

}  // namespace
