/*
 * Checks the crop geometry on plain numbers. A CropData is built from a holder size, a picture
 * size, crop values and an orientation; gestures are applied to it, and the resulting box is
 * compared in view coordinates. The last test turns from worked numbers to random gestures and
 * checks rules that must hold after each of them, with the box mapped back to picture pixels.
 */
#include "edit/crop/crop_data.h"

#include <gtest/gtest.h>

#include <random>

namespace Kiravo {
namespace {

constexpr QSizeF kHolder(1068, 720);
constexpr QSizeF kImage(800, 600);
constexpr auto kNormal = KvoImageOrientation::FQImageOrientationNormal;

// Begins a drag at once, because the shifts given to the gestures count from the box as it was
// then.
CropData WithBox(const CropValues& crop) {
  CropData data(kHolder, kImage, crop, kNormal);
  data.BeginDrag();
  return data;
}

TEST(CropDataTest, ArrangesThePictureWithinTheMargins) {
  const CropData whole = WithBox({});
  EXPECT_EQ(whole.CropRect(), QRectF(134, 60, 800, 600));
  // The expected limits agree with the angle between the diagonal and the longer side, cut to
  // whole degrees: atan(600 / 800) is 36.87, giving 36, and a square gives 45.
  EXPECT_EQ(whole.StraightenLimit(), 36);
  EXPECT_EQ(CropData(kHolder, {500, 500}, {}, kNormal).StraightenLimit(), 45);
  // Turned by 10 degrees, the picture is 800 sin 10 + 600 cos 10 = 729.803 high, and it is scaled
  // to take 620 of the holder's 720.
  EXPECT_NEAR(WithBox({0.4, 0.4, 0.6, 0.6, 10}).Scale(), 620 / 729.803, 1e-5);
}

TEST(CropDataTest, HandlesKeepTheRatioTheMinimumAndThePicture) {
  // The box is 200 square, at (234, 120).
  const CropValues square = {0.1, 0.125, 0.1 + 1 / 3.0, 0.375};
  // With the ratio kept, the smaller growth of a corner decides: (100, -20) adds 20 to both sides.
  // The opposite corner stays put, so the top left handle can reach at most 320 - 60 = 260 while
  // the ratio holds. No side shrinks below 50.
  const struct {
    Qt::Edges edges;
    QPointF shift;
    bool keepRatio;
    QRectF box;
  } cases[] = {
      {Qt::RightEdge, {40, 7}, true, {234, 120, 240, 240}},
      {Qt::TopEdge, {7, -40}, true, {194, 80, 240, 240}},
      {Qt::TopEdge | Qt::RightEdge, {100, -20}, true, {234, 100, 220, 220}},
      {Qt::TopEdge | Qt::LeftEdge, {-500, -500}, true, {174, 60, 260, 260}},
      {Qt::TopEdge | Qt::LeftEdge, {-500, -500}, false, {134, 60, 300, 260}},
      {Qt::BottomEdge | Qt::RightEdge, {-500, -500}, true, {234, 120, 50, 50}},
      {Qt::LeftEdge, {500, 7}, false, {384, 120, 50, 200}},
  };
  for (const auto& [edges, shift, keepRatio, box] : cases) {
    CropData data = WithBox(square);
    data.MoveEdges(edges, shift, keepRatio);
    EXPECT_EQ(data.CropRect(), box) << "edges " << edges.toInt();
  }
}

TEST(CropDataTest, ADroppedBoxIsWalkedBackOntoThePictureAndThenMovedOntoItWhole) {
  // The box is 200 square, at (234, 120), on a picture at (134, 60) to (934, 660).
  const CropValues square = {0.1, 0.125, 0.1 + 1 / 3.0, 0.375};
  // In the third drop, 23/66 of 2000 puts the left side at 931, still on the picture, whereas
  // 24/66 would put it at 961, beyond 934. The box then slides to 934 - 200 = 734.
  const struct {
    QPointF shift;
    QRectF box;
  } drops[] = {
      // Less than a step: where it was dropped, then onto the picture.
      {{29, 29}, {263, 149, 200, 200}},
      {{-129, 0}, {134, 120, 200, 200}},
      // Beside the picture: walked back 43 of 66 steps, to the first place where its left corners lie on it, which
      // keeps 23/66 of the drag.
      {{2000, -5}, {734, 120 - 5 * 23 / 66.0, 200, 200}},
      // Still over it when dropped: walked back no step.
      {{600, 520}, {734, 460, 200, 200}},
  };
  for (const auto& [shift, box] : drops) {
    CropData data = WithBox(square);
    EXPECT_EQ(data.DraggedBox(shift), QRectF(234, 120, 200, 200).translated(shift)) << "it follows the pointer";
    data.DropBox(shift);
    const QRectF dropped = data.CropRect();
    EXPECT_NEAR((dropped.topLeft() - box.topLeft()).manhattanLength(), 0, 1e-6) << shift.x() << ", " << shift.y();
    EXPECT_EQ(dropped.size(), box.size());
  }
}

TEST(CropDataTest, TryingRatiosAndAnglesLosesNothing) {
  CropData data = WithBox({});
  // The picture's own ratio comes last, so that at angle 0 the whole picture fits again. Had each
  // ratio been cut from the box before it, the box would have stayed small.
  for (const double ratio : {4.0, 0.5, 1.0, data.PictureRatio()}) {
    data.SetAspectRatio(ratio);
    data.Straighten(20);
  }
  data.Straighten(0);
  const CropValues crop = data.Values();
  EXPECT_EQ(std::tuple(crop.top, crop.left, crop.bottom, crop.right), std::tuple(0, 0, 1, 1));
}

TEST(CropDataTest, AnyGesturesLeaveTheBoxOnThePictureAndTheEngineWithTheSameBox) {
  // The fixed seed repeats the same gestures in every run, so a failing step can be found again.
  std::mt19937 random(1);
  const auto between = [&](double least, double most) { return std::uniform_real_distribution(least, most)(random); };
  const Qt::Edges handles[] = {Qt::LeftEdge, Qt::BottomEdge, Qt::TopEdge | Qt::RightEdge, Qt::TopEdge | Qt::LeftEdge};

  for (int code = 0; code < 8; ++code) {
    const auto orientation = KvoImageOrientation(code);
    CropData data(kHolder, {3000, 2000}, {}, orientation);
    for (int step = 0; step < 200; ++step) {
      const QPointF shift(between(-400, 400), between(-400, 400));
      data.BeginDrag();
      const QTransform before = data.ImageToView();
      const int gesture = random() % 4;
      // The angles stay below 33.69 degrees, the angle of this picture's diagonal.
      if (gesture == 0) data.Straighten(between(-33, 33));
      if (gesture == 1) data.DropBox(shift);
      if (gesture >= 2) data.MoveEdges(handles[random() % 4], shift, /*keepRatio=*/gesture == 2);
      // Straightening may move the picture in the view; the other gestures must leave its origin
      // where it was.
      if (gesture != 0) {
        ASSERT_LT((data.ImageToView().map(QPointF()) - before.map(QPointF())).manhattanLength(), 0.01);
      }

      // mapRect gives the bounds of the turned box, so if these lie on the picture, so do the
      // box's four corners.
      const QRectF covered = data.ImageToView().inverted().mapRect(data.CropRect());
      ASSERT_TRUE(QRectF(-0.01, -0.01, 3000.02, 2000.02).contains(covered)) << code << ' ' << step;
      // The values alone must rebuild the same box. It is compared in picture pixels, which do not
      // depend on how the view is scaled.
      const CropData reopened(kHolder, {3000, 2000}, data.Values(), orientation);
      const QRectF again = reopened.ImageToView().inverted().mapRect(reopened.CropRect());
      ASSERT_LT((again.topLeft() - covered.topLeft()).manhattanLength(), 0.01);
      ASSERT_LT((again.bottomRight() - covered.bottomRight()).manhattanLength(), 0.01);
    }
  }
}

}  // namespace
}  // namespace Kiravo
