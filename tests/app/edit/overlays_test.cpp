// What is done on the picture itself, and the hints that float over it.

#include <QtTest/qtesttouch.h>
#include <QPainter>
#include <cmath>

#include "edit/edit_test.h"
#include "edit/radial_blur/radial_blur_state.h"
#include "services/application_settings.h"

namespace test {
namespace {

using namespace Kiravo;
using testing::Contains;

// Works through the real window. The helpers put the picture into an awkward crop and orientation
// and convert fractions of it to window positions, so that the tests can click, drag and pinch at
// known places.
class OverlaysTest : public EditTest {
 protected:
  /// Leaves the right half of the picture, turned and mirrored, so that no coordinate is what it was.
  static void CropAndTurn() {
    Choose("Crop");
    // The left edge is pulled to the middle of the box, which leaves x from 0.5 to 1 of the
    // picture.
    DragBy("handleL", {int(Find("cropBox").width() / 2), 0});
    for (const char* button : {"Rotate right", "Flip vertically", "Done"}) Choose(button);
    // The crop is applied in the background. Until it is there and the picture has its rectangle
    // on the screen, positions worked out from that rectangle would be wrong.
    ASSERT_TRUE(WaitUntil(
        [] { return ViewModel().Picture()->crop.left > 0 && !ViewModel().Picture()->ImageRectCoords.isEmpty(); }));
  }

  /// Where a point of the whole picture, in its fractions, is after `CropAndTurn`, in fractions of what is shown.
  static QPointF AfterCropAndTurn(QPointF point) { return {1 - point.y(), 1 - (point.x() - 0.5) * 2}; }
  // Reads the rectangle afresh on each call, so a position must be asked for again after a resize
  // or zoom.
  static QPoint InWindow(QPointF fraction) {
    const QRectF rect = PictureRect();
    return (rect.topLeft() + QPointF(rect.width() * fraction.x(), rect.height() * fraction.y())).toPoint();
  }

  // Moves two fingers on a level line through the middle, from one distance to the other in ten
  // steps. Both distances are measured from the middle, so the fingers are twice as far apart.
  static void Pinch(QPoint middle, int fromReach, int toReach) {
    static QPointingDevice* const screen = QTest::createTouchDevice();
    const auto finger = [&](int side, int step) {
      // The product is taken before the division, or whole numbers would lose the small steps:
      // from 30 to 200, the first step is 30 + 170 / 10 = 47.
      return middle + QPoint(side * (fromReach + (toReach - fromReach) * step / 10), 0);
    };
    QTest::touchEvent(&Window(), screen).press(0, finger(-1, 0)).press(1, finger(1, 0));
    for (int step = 1; step <= 10; ++step) {
      QTest::touchEvent(&Window(), screen).move(0, finger(-1, step)).move(1, finger(1, step));
      // Lets every step be handled by itself, so that the picture sees a gesture and not one jump.
      Settle();
    }
    QTest::touchEvent(&Window(), screen).release(0, finger(-1, 10)).release(1, finger(1, 10));
    Settle();
  }
};

TEST_F(OverlaysTest, TheRadialBlurGoesWhereItsControlIsDraggedAndKeepsItsStrength) {
  Open(WritePicture("a.jpg"));
  CropAndTurn();
  for (const char* button : {"Adjust", "Light", "Blur", "Radial thumbnail"}) Choose(button);
  // The control starts in the middle of what is shown, not of the whole picture. Two pixels are
  // allowed for rounding.
  EXPECT_LE((PointIn("radialBlur") - InWindow({0.5, 0.5})).manhattanLength(), 2);
  Slide("firstSlider", 0.8);
  const double strength = ViewModel().Engine().GetLocalCorrectionAmount();
  EXPECT_GT(strength, 70);

  // In the right half, x = 0.85 is at 0.7 of the width. The quarter turn and the flip then put the
  // point at (1 - 0.3, 1 - 0.7) = (0.7, 0.3) of what is shown.
  const QPoint target = InWindow(AfterCropAndTurn({0.85, 0.3}));
  DragBy("RightButton", {60, 0});
  DragBy("radialBlur", target - PointIn("radialBlur"));
  Choose("Invert");
  const CircularGradient gradient = ViewModel().Engine().GetLocalCorrection({}).value();
  // The engine keeps the centre in fractions of the whole, unturned picture, so the place aimed at
  // must come back in those terms.
  EXPECT_NEAR(gradient.centerX, 0.85, 0.01);
  EXPECT_NEAR(gradient.centerY, 0.3, 0.01);
  // The crop keeps the picture's full height, and the quarter turn lays that height across the
  // screen. The vertical radius is therefore a fraction of the width shown.
  EXPECT_NEAR(gradient.radiusY, Find("radialBlur").width() / 2 / PictureRect().width(), 0.01);
  // Moving, widening and inverting must leave the strength exactly as it was, hence no tolerance.
  EXPECT_EQ(ViewModel().Engine().GetLocalCorrectionAmount(), strength);
  EXPECT_TRUE(ViewModel().RadialBlur()->RadialBlurInvertEnabled());

  Resize(900, 600);
  // The control belongs to a place in the picture, so it has to follow when the window makes the
  // picture smaller.
  EXPECT_LE((PointIn("radialBlur") - InWindow(AfterCropAndTurn({0.85, 0.3}))).manhattanLength(), 6);
  Choose("Undo");
  // One undo takes back the move of the control as well, not just the inversion.
  EXPECT_LE((PointIn("radialBlur") - InWindow({0.5, 0.5})).manhattanLength(), 2);
  Screenshots("radial_blur");
}

TEST_F(OverlaysTest, TheRadialBlurSparesItsCircleUntilItIsInverted) {
  QImage picture(1200, 800, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter(&picture).fillRect(0, 397, 1200, 6, Qt::black);
  constexpr QPointF kInside(0.5, 0.5), kOutside(0.1, 0.5);
  Open(WritePicture("a.png", picture));
  for (const char* button : {"Adjust", "Light", "Blur", "Radial thumbnail"}) Choose(button);
  Slide("firstSlider", 1);
  EXPECT_TRUE(ComesToDiffer(kOutside, Qt::black));
  EXPECT_TRUE(ComesToShow(kInside, Qt::black));
  Choose("Invert");
  EXPECT_TRUE(ComesToShow(kOutside, Qt::black));
  EXPECT_TRUE(ComesToDiffer(kInside, Qt::black));
}

TEST(RadialGeometryTest, TheCirclesStayApartAndOnThePicture) {
  const QRectF picture(0, 0, 600, 400);
  const RadialBlurHandleState start{{300, 200}, 150, 50};
  EXPECT_EQ(start.ComputeRadialBlurFeather(1), 40);
  EXPECT_EQ(RadialBlurHandleState::WithFeather({}, 150, 30, 0.5).innerRadius, 112.5);
  // A drag up to a limit moves the control, one that reaches or passes it does nothing.
  const struct {
    BlurHandle::Id handle;
    QPointF shift;
    std::optional<RadialBlurHandleState> moved;
  } drags[] = {
      {BlurHandle::Left, {79, 0}, RadialBlurHandleState{{300, 200}, 71, 50}},
      {BlurHandle::Left, {80, 0}, std::nullopt},
      {BlurHandle::Right, {149, 0}, RadialBlurHandleState{{300, 200}, 299, 50}},
      {BlurHandle::Right, {150, 0}, std::nullopt},
      {BlurHandle::Up, {0, 45}, RadialBlurHandleState{{300, 200}, 150, 5}},
      {BlurHandle::Up, {0, 46}, std::nullopt},
      {BlurHandle::Down, {0, 79}, RadialBlurHandleState{{300, 200}, 150, 129}},
      {BlurHandle::Down, {0, 80}, std::nullopt},
      {BlurHandle::Body, {300, -200}, RadialBlurHandleState{{600, 0}, 150, 50}},
      {BlurHandle::Body, {301, 0}, std::nullopt},
      {BlurHandle::Body, {0, 201}, std::nullopt},
      {BlurHandle::Body, {-301, 0}, std::nullopt},
      {BlurHandle::Body, {0, -201}, std::nullopt},
      {BlurHandle::Body, {0, 200}, RadialBlurHandleState{{300, 400}, 150, 50}},
  };
  // The radii start at 150 and 50. Left by 79 leaves 71 and a gap of 21 between the circles, while
  // 80 would bring the gap down to 20 and is refused. Down by 79 grows the inner circle to 129,
  // again a gap of 21. The centre may reach its limit, unlike the radii: (600, 0) is a corner of
  // the picture and allowed, 601 is not.
  for (const auto& [handle, shift, moved] : drags) {
    const std::optional<RadialBlurHandleState> dragged = start.Dragged(handle, shift, picture);
    ASSERT_EQ(dragged.has_value(), moved.has_value()) << int(handle) << " by " << shift.x() << ", " << shift.y();
    // A refused drag has no state to compare, and reading the empty optional would be undefined.
    if (!moved) continue;
    EXPECT_EQ(dragged->centre, moved->centre);
    EXPECT_EQ(dragged->outerRadius, moved->outerRadius);
    EXPECT_EQ(dragged->innerRadius, moved->innerRadius);
  }

  for (int code = 0; code < 8; ++code) {
    const auto orientation = KvoImageOrientation(code);
    // The two fractions differ and neither is 0.5, so a turn or mirroring that is not properly
    // undone shows as another point.
    const QPointF shown = GetTransformedCoordinates(orientation, {0.25, 0.125});
    EXPECT_EQ(GetTransformedCoordinates(Inverse(orientation), shown), QPointF(0.25, 0.125));
  }
  // The round trips would also pass if both directions were wrong in the same way, so one result
  // is fixed here: turning clockwise takes the top left corner to the top right.
  EXPECT_EQ(GetTransformedCoordinates(KvoImageOrientation::FQImageOrientationRotate90CW, {0, 0}), QPointF(1, 0));
}

TEST_F(OverlaysTest, TheVignettesMidpointIsShownForAMoment) {
  Open(WritePicture("a.jpg"));
  for (const char* button : {"Adjust", "Light", "Effects", "Vignette thumbnail"}) Choose(button);
  Slide("secondSlider", 0);
  EXPECT_EQ(ViewModel().RadialBlur()->VignetteEllipseSize(), PictureRect().size() * 0.42);
  // Nothing more is done to the slider, so the circle has to vanish of its own accord.
  EXPECT_TRUE(WaitUntil([] { return !Shows("vignetteCircle"); }));
}

TEST_F(OverlaysTest, APinchEnlargesAboutTheFingersADragPansAndPinchingInFitsAgain) {
  Open(WritePicture("a.jpg"));
  CropAndTurn();
  const QRectF fitted = PictureRect();
  const QPoint middle = InWindow({0.4, 0.45});
  // The distance between the fingers grows by 200 / 30, nearly seven times, so more than double
  // the width is a modest demand.
  Pinch(middle, 30, 200);
  EXPECT_GT(PictureRect().width(), 2 * fitted.width());
  // The part of the picture that was between the fingers must still be there after the zoom.
  EXPECT_LE((InWindow({0.4, 0.45}) - middle).manhattanLength(), 8);

  // Six pulls of 900 by 600 pixels go far beyond what there is to pan, so the picture has to stop
  // with its corner at that of the free area.
  for (int pull = 0; pull < 6; ++pull) Drag({400, 200}, {1300, 800});
  EXPECT_LT(
      (PictureRect().topLeft() - QPointF(kImageHolderHorizontalReserve, kImageHolderVerticalReserve)).manhattanLength(),
      1);

  // The fingers close to a twenty-fifth of their distance, far more than the zoom needs to be
  // undone, and the picture must still come to rest at the fitted size.
  Pinch(middle, 250, 10);
  EXPECT_EQ(PictureRect(), fitted);
}

TEST_F(OverlaysTest, HealingRemovesTheSpotThatWasClickedAndCancelBringsItBack) {
  constexpr QPointF kSpot(0.85, 0.25);
  QImage picture = QuarteredPicture();
  // Read before the spot is painted over it. The pixel is kSpot in a picture of 1200 by 800, and
  // the black square of 8 pixels is centred on it.
  const QColor clean = picture.pixelColor(1020, 200);
  QPainter(&picture).fillRect(1016, 196, 8, 8, Qt::black);
  Open(WritePicture("a.png", picture));
  CropAndTurn();
  // The spot lies in the half that the crop keeps and is shown at (0.75, 0.3).
  const QPointF shown = AfterCropAndTurn(kSpot);
  // Makes sure that the spot is on the screen where the click will go, or its absence later would
  // prove nothing.
  ASSERT_TRUE(ComesToShow(shown, Qt::black));

  Choose("Heal");
  Click(InWindow(shown));
  Find("Blemish removed");
  EXPECT_TRUE(ComesToShow(shown, clean));
  Choose("Cancel");
  EXPECT_TRUE(ComesToShow(shown, Qt::black));
  EXPECT_TRUE(ViewModel().History()->UndoEnabled()) << "the crop stays";

  Choose("Heal");
  Screenshots("heal");
  for (const char* button : {"Cancel", "Red eye"}) Choose(button);
  Screenshots("red_eye");
}

TEST_F(OverlaysTest, TapsAlongALongRedMarkHealItWithoutAGhost) {
  // Grainy skin with a red arc across it, far longer than a tap.
  constexpr QPointF kCentre(600, 1100);
  // The arc's centre is 300 pixels below the picture, so its top is at y = 1100 - 700 = 400. It
  // spans 0.3 radians to either side, about 420 pixels along, and is 18 pixels wide.
  constexpr double kReach = 700, kSpan = 0.3;
  const auto onMark = [&](int x, int y) {
    const QPointF offset = QPointF(x + 0.5, y + 0.5) - kCentre;
    // With the arguments in this order the angle is measured from straight up, so it is 0 at the
    // top of the arc and grows to the right.
    return std::abs(std::atan2(offset.x(), -offset.y())) < kSpan &&
           std::abs(std::hypot(offset.x(), offset.y()) - kReach) < 9;
  };
  QImage clean(1200, 800, QImage::Format_RGB32), marked(clean.size(), QImage::Format_RGB32);
  for (int y = 0; y < clean.height(); ++y) {
    for (int x = 0; x < clean.width(); ++x) {
      // The grain, from -4 to 4, comes from the pixel's place. Both pictures thus share it and
      // differ in the mark alone.
      const int grain = int(qHash(QPoint(x, y)) % 9) - 4;
      const QColor skin(215 + grain, 170 + grain, 150 + grain);
      clean.setPixelColor(x, y, skin);
      marked.setPixelColor(x, y, onMark(x, y) ? QColor(200, 20, 40) : skin);
    }
  }
  Open(WritePicture("forehead.png", marked));

  Choose("Heal");
  // The taps are 12 pixels apart along the arc: 420 / 12 = 35 steps, so 36 taps from end to end.
  // The small addition keeps rounding from dropping the last one.
  for (double angle = -kSpan; angle <= kSpan + 1e-9; angle += 12 / kReach) {
    const QPointF at = kCentre + kReach * QPointF(std::sin(angle), -std::cos(angle));
    Click(InWindow({at.x() / clean.width(), at.y() / clean.height()}));
    // Each repair ends before the next tap, so that tap works on a picture with the mark partly
    // healed.
    WaitUntilIdle();
  }
  Choose("Done");
  // Brought to the size and format of the clean picture, so that the two can be compared pixel by
  // pixel.
  const QImage saved = SaveAndRead().scaled(clean.size()).convertToFormat(QImage::Format_RGB32);

  double error = 0;
  int count = 0, reddened = 0;
  for (int y = 0; y < clean.height(); ++y) {
    for (int x = 0; x < clean.width(); ++x) {
      if (!onMark(x, y)) continue;
      const QColor want = clean.pixelColor(x, y), got = saved.pixelColor(x, y);
      error +=
          std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) + std::abs(got.blue() - want.blue());
      // Skin has a green of about 170 and the mark one of 20, so what is left of the mark falls
      // far below the limit of 30, while grain moves a value by 8 at most.
      reddened += want.green() - got.green() > 30 || std::abs(got.blue() - want.blue()) > 30;
      ++count;
    }
  }
  // The sum covers three channels, hence the division by 3: on average a channel may be off by
  // less than 6.
  EXPECT_LT(error / count / 3, 6);
  // Fewer than one in 200 of the mark's pixels may stay coloured. The average alone would hide a
  // small but plain remnant.
  EXPECT_LT(reddened, count / 200);
}

TEST_F(OverlaysTest, EachHintIsShownOnlyUntilItHasServed) {
  constexpr char kCropHint[] = "Drag the corners to crop. You can also rotate, flip and straighten.";
  constexpr char kFolderHint[] = "More photos in this folder";
  fWantsHints = true;
  WritePicture("b.jpg");
  const QString path = WritePicture("a.jpg");
  Open(path);
  Choose("Crop");
  Find(kCropHint);
  // The hint about the folder has been counted as shown once, although the crop tool was opened
  // right after the photo.
  EXPECT_EQ(GetApplicationSettingsForKey("image_navigation_shown_number", 0), 1);
  Press(Qt::Key_Right);
  ASSERT_TRUE(WaitUntil([] { return ViewModel().ImageName() == "b.jpg"; }));

  // The settings outlast the run, so a new start with the same photo must remember that both hints
  // have served.
  Quit();
  Open(path);
  Choose("Crop");
  EXPECT_FALSE(Shows(kCropHint) || Shows(kFolderHint));
}

TEST_F(OverlaysTest, TheNoticesOverTheCropBoxCoverNeitherItsEdgesNorItsHandles) {
  const auto expectClear = [](const char* notice) {
    Settle();
    const QQuickItem& shown = Find(notice);
    // The notice and the box have different parents, so both are brought to the scene's
    // coordinates before they are compared.
    const QRectF place = shown.mapRectToScene(QRectF(0, 0, shown.width(), shown.height()));
    const QQuickItem& box = Find("cropBox");
    const QRectF edges = box.mapRectToScene(QRectF(0, 0, box.width(), box.height()));
    EXPECT_TRUE(QRectF(Window().contentItem()->boundingRect()).contains(place)) << notice;
    // A notice may lie inside the box, so the edges are tested as strips 2 pixels wide and not the
    // box as a whole.
    for (const QRectF edge : {QRectF(edges.left(), edges.top() - 1, edges.width(), 2),
                              QRectF(edges.left(), edges.bottom() - 1, edges.width(), 2),
                              QRectF(edges.left() - 1, edges.top(), 2, edges.height()),
                              QRectF(edges.right() - 1, edges.top(), 2, edges.height())}) {
      EXPECT_FALSE(place.intersects(edge)) << notice;
    }
    for (const char* name :
         {"handleT", "handleB", "handleL", "handleR", "handleTL", "handleTR", "handleBL", "handleBR"}) {
      const QQuickItem& handle = Find(name);
      EXPECT_FALSE(place.intersects(handle.mapRectToScene(QRectF(0, 0, handle.width(), handle.height()))))
          << notice << " over " << name;
    }
  };
  fWantsHints = true;
  Open(WritePicture("a.jpg"));
  // The window's first size, at which the box reaches up to the notices' usual place.
  Resize(1360, 820);
  Choose("Crop");
  Screenshots("crop_tip");
  expectClear("coachMark");

  // A box too small to hold a notice has it below.
  DragBy("handleTL", {200, 120});
  DragBy("handleBR", {-200, -120});
  Choose("Done");
  Choose("Crop");
  // Pressing an arrow key while cropping brings up the notice that is looked for next.
  Press(Qt::Key_Right);
  Screenshots("crop_notice_small_box");
  expectClear("navigationError");

  // A box narrower than the notice has it wrapped inside.
  for (const char* button : {"Reset", "Rotate right", "Done", "Crop"}) Choose(button);
  Resize(900, 600);
  Press(Qt::Key_Right);
  Screenshots("crop_notice_narrow_box");
  expectClear("navigationError");
}

TEST_F(OverlaysTest, TheSettingsCoverThePageAndKeepTheKeysFromIt) {
  WritePicture("b.jpg");
  Open(WritePicture("a.jpg"));
  Choose("Settings");
  Choose("Preferences");
  // On the page itself this key would go on to b.jpg and the next would save. Both are pressed
  // while the settings cover it.
  Press(Qt::Key_Right);
  Press(Qt::CTRL | Qt::Key_S);
  Choose("Back");
  // The page has to be usable again once the settings are closed, with the photo that was there
  // before.
  EXPECT_TRUE(Find("Save").isEnabled());
  EXPECT_EQ(ViewModel().ImageName(), "a.jpg");
  EXPECT_TRUE(fDesktop.pickersShown.isEmpty());
}

TEST_F(OverlaysTest, TheSettingsOpenTheWebEditorAndSayFromWhere) {
  Configure("webEditorAddress", "https://editor.example/");
  Configure("webEditorTrackingCode", "T1");
  Open(WritePicture("a.jpg"));
  Choose("Settings");
  Choose("Try Corvane Dunmere");
  // The configured address comes back with the source in its query, and the configured code stands
  // in it as "code=T1".
  EXPECT_EQ(fDesktop.launched.value(0).toString(),
            "https://editor.example/?referrer=KVO_windows&code=T1&medium=app&source=kvo");
  EXPECT_THAT(fDesktop.actions, Contains("QX_banner_tapped: EditPage"));
  // Once followed, the offer is no longer shown.
  EXPECT_FALSE(Shows("Try Corvane Dunmere"));
}

}  // namespace
}  // namespace test
