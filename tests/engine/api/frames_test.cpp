/*
 * Checks picture frames by sampling the brightness of a flat picture at a few points, in saved
 * files and in views. A flat source makes each reading plain: a level far from the source's own
 * belongs to the frame. The tests turn and crop the picture after the border is applied, so the
 * frame has to follow the picture's present shape.
 */
#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace {

using namespace Velmora::FQManagerUtils;
using test::BytePicture;

class Frames : public test::EditorFixture {
 protected:
  static constexpr int32_t kSnapshot = 13;
  static constexpr int32_t kModern = 22;

  static BytePicture Flat(uint32_t width, uint32_t height, uint8_t level) {
    BytePicture picture(width, height, 3);
    std::ranges::fill(picture.samples, level);
    return picture;
  }

  static int Level(const BytePicture& picture, uint32_t x, uint32_t y) {
    return (picture.At(x, y, 0) + picture.At(x, y, 1) + picture.At(x, y, 2)) / 3;
  }

  // Fails if the border is already in place, since ApplyBorder then returns false; loading the
  // picture anew clears it.
  void Apply(int32_t border) { ASSERT_TRUE(engine(&Editor::ApplyBorder, border)); }
};

TEST_F(Frames, SnapshotKeepsItsBroadBandAtTheBottomInEveryOrientation) {
  Open(Flat(301, 201, 90));
  for (int orientation = 1; orientation <= 8; ++orientation) {
    // Rewrites the orientation tag and leaves the coded pixels alone, so the file must be loaded
    // again for the engine to see it.
    test::RunCommand(
        {"exiftool", "-n", "-overwrite_original", "-Orientation=" + std::to_string(orientation), PathOf("source.jpg")});
    ASSERT_EQ(engine(&Editor::LoadImageFromPath, PathOf("source.jpg")), Velmora::kLoadSucceeded);
    Apply(kSnapshot);
    for (const bool turned : {false, true}) {
      // The border was applied before this turn, yet the broad band must lie at the bottom of the
      // turned picture too.
      if (turned) engine(&Editor::Rotate, kRotateClockwise);
      const BytePicture saved = Saved();
      // With a short side of 201 the narrow bands are about 6 pixels and the broad one about 35. A
      // depth of side / 10, 20 pixels, is therefore inside the broad band but past the narrow
      // ones.
      const uint32_t side = std::min(saved.width, saved.height), middle = saved.width / 2;
      // The bands are 1/32 of the short side at the top and the sides, and 11/64 at the bottom.
      EXPECT_GT(Level(saved, middle, saved.height - side / 10), 240) << orientation << turned;
      EXPECT_LT(Level(saved, middle, side / 10), 150) << orientation << turned;
      EXPECT_GT(Level(saved, middle, 1), 240) << orientation << turned;
      EXPECT_GT(Level(saved, 1, saved.height / 2), 240) << orientation << turned;
      EXPECT_LT(Level(saved, side / 10, saved.height / 2), 150) << orientation << turned;
    }
  }
}

TEST_F(Frames, CroppedPicturesHaveTheFrameOnAllFourSides) {
  struct Crop {
    double top, left, bottom, right, angle;
  };
  // Fractions of the picture: its left half, its middle, and most of it turned by an angle.
  const Crop crops[] = {{0, 0, 1, 0.5, 0}, {0.25, 0.25, 0.75, 0.75, 0}, {0.1, 0.1, 0.9, 0.9, 7}};
  Open(Flat(1201, 803, 200));
  Apply(kModern);
  for (const Crop& crop : crops) {
    engine(&Editor::SetCropValues, crop.top, crop.left, crop.bottom, crop.right, crop.angle);
    for (const bool preview : {true, false}) {
      const BytePicture picture = preview ? test::ToPicture(engine.View(600).image) : Saved();
      const uint32_t w = picture.width, h = picture.height;
      const std::string label =
          std::to_string(crop.left) + " " + std::to_string(crop.angle) + (preview ? " shown" : "");
      // The middle of each side, one pixel in from the edge.
      for (const auto& [x, y] :
           {std::pair(1U, h / 2), std::pair(w - 2, h / 2), std::pair(w / 2, 1U), std::pair(w / 2, h - 2)}) {
        EXPECT_LT(Level(picture, x, y), 60) << label << " at " << x << "," << y;
      }
      // The centre must keep the picture's light level, or a wholly dark result would pass.
      EXPECT_GT(Level(picture, w / 2, h / 2), 180) << label;
    }
  }
}

TEST_F(Frames, AppliesEachBorderOnceAndNoBorderAgain) {
  EXPECT_TRUE(engine(&Editor::ApplyBorder, kSnapshot));
  EXPECT_FALSE(engine(&Editor::ApplyBorder, kSnapshot));
  EXPECT_EQ(engine(&Editor::GetCurrentBorderIndex), kSnapshot);
  EXPECT_EQ(engine(&Editor::GetOperationsSummary), "Frames;");
  // Border 0 takes the frame off, and its entry leaves the summary.
  EXPECT_TRUE(engine(&Editor::ApplyBorder, 0));
  EXPECT_EQ(engine(&Editor::GetOperationsSummary), "");
  EXPECT_EQ(engine(&Editor::GetBorderName, 11), "borderedvertical_ipad");
}

}  // namespace
