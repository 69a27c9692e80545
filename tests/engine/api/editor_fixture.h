#pragma once

#include <gtest/gtest.h>

#include "engine_driver/client.h"
#include "support/byte_picture.h"
#include "support/temporary_folder.h"

namespace test {

BytePicture ToPicture(const driver::Bitmap& bitmap);

/// The runtime class, with a small JPEG open.
class EditorFixture : public testing::Test {
 protected:
  using Editor = driver::Editor;

  EditorFixture() { Open(MakeScene(400, 300)); }

  std::string PathOf(const std::string& name) const { return folder / name; }
  /// Writes the picture to "source.jpg", nearly without loss, and opens that.
  void Open(const BytePicture& picture);
  BytePicture Rendered(int32_t longSide = 0) { return ToPicture(engine.Render(longSide)); }
  /// Saves to "saved.jpg" at the best quality, and reads that back.
  BytePicture Saved();
  /// A file of the folder as ImageMagick reads it, after the operators.
  BytePicture Converted(const std::string& name, const std::vector<std::string>& operators);
  void Set(int32_t id, double value) { engine(&Editor::SetAdjustmentValue, id, value, false); }

  TemporaryFolder folder;
  driver::Client engine;
};

}  // namespace test
