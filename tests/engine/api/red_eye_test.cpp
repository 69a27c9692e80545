/*
 * Paints an eye on plain skin, has the engine repair its red or green pupil, and judges the
 * colours that remain there. WithEye makes the picture, the fixture opens and renders it, and
 * Redness measures it around the tap. Taps are fractions of the picture, aimed at the middle of a
 * pixel: 300.5 / 800 for column 300. The undo entry has to be added before the repair, as undoing
 * returns to it.
 */
#include <algorithm>
#include <cmath>

#include "editor_fixture.h"

namespace {

using test::BytePicture;
using RedEyes = test::EditorFixture;

/// The most that red exceeds green by, in a square around a fraction of the picture.
int32_t Redness(const BytePicture& picture, double x, double y) {
  // Fractions let one tap be measured at several sizes: column 300 of 800 becomes 150 of 400. The
  // square is not clamped, so its centre must lie two pixels inside the borders.
  const auto cx = int32_t(x * picture.width), cy = int32_t(y * picture.height);
  int32_t most = -255;
  for (int32_t row = cy - 2; row <= cy + 2; ++row) {
    for (int32_t col = cx - 2; col <= cx + 2; ++col)
      most = std::max(most, picture.At(col, row, 0) - picture.At(col, row, 1));
  }
  return most;
}

BytePicture WithEye(uint32_t width, uint32_t height, double cx, double cy, double pupil, std::array<uint8_t, 3> color) {
  BytePicture picture(width, height, 3);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Distance in pupil radii: with a pupil of 9 pixels, the iris ends at 16.2 and the white at
      // 23.4.
      const double d = std::hypot(x - cx, y - cy) / pupil;
      const std::array<uint8_t, 3> c = d < 1     ? color
                                       : d < 1.8 ? std::array<uint8_t, 3>{96, 104, 110}
                                       : d < 2.6 ? std::array<uint8_t, 3>{228, 222, 216}
                                                 : std::array<uint8_t, 3>{196, 140, 118};
      for (uint32_t k = 0; k < 3; ++k) picture.At(x, y, k) = c[k];
    }
  }
  return picture;
}

TEST_F(RedEyes, ATapRepairsThePreviewAndTheFileAndIsUndoneExactly) {
  Open(WithEye(800, 600, 300, 250, 9, {180, 36, 32}));
  const BytePicture original = Rendered();
  const double x = 300.5 / 800, y = 250.5 / 600;
  EXPECT_GT(Redness(original, x, y), 100);

  engine(&Editor::AddUndoEntry);
  EXPECT_FALSE(engine(&Editor::FixRedEyeAt, 0.9f, 0.9f, false));  // plain skin
  EXPECT_TRUE(engine(&Editor::FixRedEyeAt, float(x), float(y), false));
  EXPECT_LT(Redness(test::ToPicture(engine.View(400).image), x, y), 20);
  EXPECT_LT(Redness(Saved(), x, y), 20);

  engine(&Editor::UndoRedo, true);
  EXPECT_TRUE(Rendered() == original);
}

TEST_F(RedEyes, APetsGreenPupilTurnsDark) {
  Open(WithEye(640, 480, 320, 240, 14, {70, 220, 110}));
  EXPECT_TRUE(engine(&Editor::FixRedEyeAt, 320.5f / 640, 240.5f / 480, true));
  const BytePicture fixed = Rendered();
  // Six pixels below the centre, still well within the pupil's radius of 14.
  const auto at = [&](uint32_t channel) { return fixed.At(320, 246, channel); };
  EXPECT_LT(at(1), 90);
  EXPECT_NEAR(at(0), at(1), 8);
}

}  // namespace
