// The drawing pass taking the tags of the insertions (the tag inventory) instead of writing
// lines: drawings from the drawing writer and the real drawings.
#include <dirent.h>

#include <memory>
#include <string>
#include <vector>

#include "drawing_writer/drawing_writer.h"
#include "extract/drawing_pass.h"
#include "gtest/gtest.h"
#include "support/scratch_dir.h"

namespace {

/// Each entry of an inventory as "BLOCK/TAG insertions drawings width numeric sample".
std::vector<std::string> Entries(const TagInventory& inventory) {
  std::vector<std::string> entries;
  for (const TagEntry* entry : SortedTagEntries(inventory)) {
    entries.push_back(entry->block + "/" + entry->tag + " " + std::to_string(entry->insertions) +
                      " " + std::to_string(entry->drawings) + " " + std::to_string(entry->width) +
                      (TagIsNumeric(*entry) ? " N " : " C ") + entry->sample);
  }
  return entries;
}

/// Runs the pass over the host file `path` for its tags.
DrawingOutcome CollectTags(const std::string& path, TagInventory* tags) {
  auto context = std::make_unique<DrawingContext>();
  context->drawingPath = path;
  context->collectTags = true;
  const DrawingOutcome outcome = ExtractDrawing(context.get());
  // Collecting tags writes no extract lines, so the output must stay empty even when insertions
  // qualify.
  EXPECT_EQ("", context->extractBytes);
  *tags = context->drawingTags;
  // The tags are handed over whatever the outcome, so a damaged drawing still gives what it
  // gathered. They replace what the caller had; adding up several drawings takes MergeDrawingTags.
  return outcome;
}

// Attributes belong to the insertion before them until its SEQEND, so the entities must be written
// in this order. The block is given by the position of its record, 0 for the first one added.
// Erasing marks the insertion alone; its attributes stay unmarked and have to be passed over with
// it.
void AddTaggedInsert(Drawing* drawing, int16_t block,
                     const std::vector<std::pair<std::string, std::string>>& attributes,
                     bool erased = false) {
  AddInsert(drawing, block, 0, 0, true).erased = erased;
  for (const auto& [tag, value] : attributes) AddAttrib(drawing, tag, value);
  AddSeqend(drawing);
}

class TagPassTest : public testing::Test {
 protected:
  ScratchDirectory scratch;
  // Built from scratch.path, so it must stay declared after scratch: members are initialized in
  // the order of their declaration.
  std::string path = JoinPath(scratch.path, "PLAN.DWG");
};

TEST_F(TagPassTest, EveryQualifyingInsertionGivesItsAttributesUnderItsBlockName) {
  Drawing drawing;
  AddBlockRecord(&drawing, "PUMP");
  AddBlockRecord(&drawing, "*U1");
  AddLayerRecord(&drawing, "0");
  AddTaggedInsert(&drawing, 0, {{"part_no", "P-1"}, {"QTY", "2"}});
  AddTaggedInsert(&drawing, 1, {{"ID", "anonymous"}});
  AddTaggedInsert(&drawing, 0, {{"QTY", "30"}}, true);  // erased: not read
  AddInsert(&drawing, 0, 0, 0, true);
  AddAttrib(&drawing, "QTY", "12.0");
  AddAttrib(&drawing, "PART_NO", "gone").erased = true;
  AddSeqend(&drawing);
  AddAttrib(&drawing, "STRAY", "behind the SEQEND");
  ASSERT_TRUE(WriteDrawingFile(path, drawing));
  TagInventory tags;
  EXPECT_EQ(DrawingOutcome::kRead, CollectTags(path, &tags));
  // The block *U1 appears with an empty name, which sorts it first. PART_NO counts 1 because its
  // second attribute is erased; QTY counts 2 and takes its width of 4 from 12.0.
  EXPECT_EQ((std::vector<std::string>{"/ID 1 1 9 C anonymous", "PUMP/PART_NO 1 1 3 C P-1",
                                      "PUMP/QTY 2 1 4 C 2"}),  // 2 and 12.0: no one precision
            Entries(tags));
}

TEST_F(TagPassTest, ADamagedStreamKeepsTheInsertionsBeforeTheDamage) {
  Drawing drawing;
  AddBlockRecord(&drawing, "PUMP");
  AddLayerRecord(&drawing, "0");
  AddTaggedInsert(&drawing, 0, {{"TAG", "A"}});
  // The false record length ends the reading here, so the later BB is lost and one insertion of
  // width 1 remains.
  AddLine(&drawing, {0, 0, 0}, {1, 1, 0}).recordLength = 3;
  AddTaggedInsert(&drawing, 0, {{"TAG", "BB"}});
  ASSERT_TRUE(WriteDrawingFile(path, drawing));
  TagInventory tags;
  EXPECT_EQ(DrawingOutcome::kDamaged, CollectTags(path, &tags));
  EXPECT_EQ((std::vector<std::string>{"PUMP/TAG 1 1 1 C A"}), Entries(tags));

  Drawing noBlockName;
  AddBlockRecord(&noBlockName, "*X");
  AddLayerRecord(&noBlockName, "0");
  AddTaggedInsert(&noBlockName, 0, {{"TAG", "A"}});
  ASSERT_TRUE(WriteDrawingFile(path, noBlockName));
  // The tags object still holds A from the first drawing, so an empty result also shows that
  // CollectTags replaces its content.
  EXPECT_EQ(DrawingOutcome::kRead, CollectTags(path, &tags));
  EXPECT_TRUE(tags.entries.empty());  // as the extract, which writes no line for it
}

// Of the real drawings only two have an attributed insertion: BLOCK2 with ATTR2 "4".
TEST(RealDrawingTagsTest, TheArchiveHoldsOneTagUnderOneBlock) {
  const std::string folder = TAGSIFT_SHARED_DWG;
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) GTEST_SKIP() << "no real drawings at " << folder;
  std::vector<std::string> names;
  while (dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".DWG") names.push_back(name);
  }
  closedir(directory);
  TagInventory run;
  for (const std::string& name : names) {
    TagInventory tags;
    EXPECT_EQ(DrawingOutcome::kRead, CollectTags(JoinPath(folder, name), &tags)) << name;
    MergeDrawingTags(&run, tags, name);
  }
  // Without this, a folder holding little more than the two attributed drawings would pass the
  // check below with the rest never read.
  EXPECT_GT(names.size(), 300u);
  // Both drawings give the same block, tag and value, so the order in which readdir lists the
  // files does not affect the result.
  EXPECT_EQ((std::vector<std::string>{"BLOCK2/ATTR2 2 2 1 N 4"}), Entries(run));
}

}  // namespace
