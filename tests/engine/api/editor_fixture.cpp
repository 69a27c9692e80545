/*
 * Moves pictures between the engine and the tests: the engine's bitmaps become three-channel
 * pictures, and files are written and read back by a separate JPEG codec, so that tests compare
 * one type of picture throughout.
 */
#include "editor_fixture.h"

#include <algorithm>

namespace test {

BytePicture ToPicture(const driver::Bitmap& bitmap) {
  BytePicture picture(bitmap.width, bitmap.height, 3);
  // Drops each pixel's fourth byte and reverses the other three: bytes 4, 5 and 6 become samples
  // 5, 4 and 3.
  for (size_t i = 0; i < bitmap.pixels.size() / 4; ++i) {
    std::reverse_copy(&bitmap.pixels[4 * i], &bitmap.pixels[4 * i + 3], &picture.samples[3 * i]);
  }
  return picture;
}

void EditorFixture::Open(const BytePicture& picture) {
  WriteFile(PathOf("source.jpg"), JudgeEncodeJPEG(picture, {.quality = 100, .h = 1, .v = 1}));
  ASSERT_EQ(engine(&Editor::LoadImageFromPath, PathOf("source.jpg")), Velmora::kLoadSucceeded);
}

BytePicture EditorFixture::Saved() {
  EXPECT_TRUE(engine(&Editor::SaveImageToFile, "", PathOf("saved.jpg"), 12, -1));
  return JudgeDecodeJPEG(ReadFile(PathOf("saved.jpg"))).value();
}

BytePicture EditorFixture::Converted(const std::string& name, const std::vector<std::string>& operators) {
  // ImageMagick applies operators in order to what it has read, so they follow the input.
  std::vector<std::string> command = {"convert", PathOf(name)};
  command.insert(command.end(), operators.begin(), operators.end());
  command.insert(command.end(), {"-quality", "100", "-sampling-factor", "1x1", PathOf("converted.jpg")});
  EXPECT_EQ(RunCommand(command).status, 0);
  return JudgeDecodeJPEG(ReadFile(PathOf("converted.jpg"))).value();
}

}  // namespace test
