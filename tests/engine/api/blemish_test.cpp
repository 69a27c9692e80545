/*
 * Paints two dark dots on an even gray picture, heals both, and checks that preview and saved file
 * are gray again and that one undo brings back the first rendering.
 */
#include <algorithm>
#include <cmath>

#include "editor_fixture.h"

namespace {

using test::BytePicture;
using Blemishes = test::EditorFixture;

uint8_t Darkest(const BytePicture& picture) { return std::ranges::min(picture.samples); }

TEST_F(Blemishes, ATapHealsThePreviewAndTheFileAndIsUndoneExactly) {
  constexpr uint8_t kGray = 150;
  BytePicture dotted = test::MakeScene(1201, 803);
  for (size_t i = 0; i < dotted.samples.size(); ++i) {
    const size_t pixel = i / 3;
    const size_t row = pixel / dotted.width;
    const size_t col = pixel % dotted.width;
    const auto x = double(col), y = double(row);
    // The last column is 1200, so the right edge cuts the second dot, centered on 1198.
    dotted.samples[i] = std::hypot(x - 300, y - 600) < 10 || std::hypot(x - 1198, y - 200) < 10 ? 20 : kGray;
  }
  Open(dotted);
  const BytePicture original = Rendered();
  EXPECT_LT(Darkest(test::ToPicture(engine.View(330).image)), kGray / 2);

  // A single entry ahead of both fixes lets one undo take them back together.
  engine(&Editor::AddUndoEntry);
  EXPECT_TRUE(engine(&Editor::FixBlemishAt, 300 / 1201.0f, 600 / 803.0f, 0.018, 1.0f));
  EXPECT_TRUE(engine(&Editor::FixBlemishAt, 1198 / 1201.0f, 200 / 803.0f, 0.018, 1.0f));
  EXPECT_NEAR(Darkest(test::ToPicture(engine.View(330).image)), kGray, 2);
  EXPECT_NEAR(Darkest(Saved()), kGray, 2);

  engine(&Editor::UndoRedo, true);
  EXPECT_TRUE(Rendered() == original);
}

}  // namespace
