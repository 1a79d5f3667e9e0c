// The drawing writer's streamed form writes the same bytes as the built one.
#include "drawing_writer/drawing_writer.h"

#include "gtest/gtest.h"
#include "support/scratch_dir.h"

namespace {

TEST(DrawingWriterTest, AStreamedDrawingEqualsTheBuiltOne) {
  ScratchDirectory scratch;
  Drawing drawing;
  drawing.version = 3;
  drawing.handlesEnabled = 1;
  AddBlockRecord(&drawing, "PUMP");
  AddLayerRecord(&drawing, "0");
  drawing.blocksSection = {1, 2, 3};
  std::vector<WriterEntity> entities;
  // The attribute values alone come to 900,000 bytes.
  for (int i = 0; i < 3000; ++i) {  // more than one flush of the pending bytes
    entities.push_back(MakeInsert(3, 0, i, 0, true));
    entities.push_back(MakeAttrib(3, "TAG", std::string(300, 'V')));
    entities.push_back(MakeSeqend());
  }
  const std::string path = JoinPath(scratch.path, "STREAMED.DWG");
  DrawingFileWriter writer;
  ASSERT_TRUE(BeginDrawingFile(&writer, path, drawing));
  // The writer holds a pointer to `drawing`, which must stay alive and unchanged until
  // FinishDrawingFile has written the tables and the final header.
  for (const WriterEntity& entity : entities) AppendDrawingEntity(&writer, entity);
  ASSERT_TRUE(FinishDrawingFile(&writer));

  // Set only now, as the streamed form takes its entities one by one.
  drawing.entities = entities;
  const Bytes built = BuildDrawing(drawing);
  const std::string streamed = ReadFileContent(path);
  // Must stop the test on a mismatch, because std::equal below reads as many streamed bytes as the
  // built drawing has.
  ASSERT_EQ(built.size(), streamed.size());
  // The cast matters where char is signed: byte 0xFF would otherwise compare as -1 with 255.
  EXPECT_TRUE(std::equal(built.begin(), built.end(), streamed.begin(),
                         [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
}

}  // namespace
