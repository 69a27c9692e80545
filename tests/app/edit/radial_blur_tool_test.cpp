/*
 * Tests how the radial blur control and the blur in the engine keep in step. Show brings up the
 * control, the tests then drag its handles or call its steps directly, and Blur reads back what
 * the engine holds. The control works in view units and the engine in fractions of the picture,
 * which is 800 by 600 here, so most checks come in pairs, one for each side.
 */
#include "edit/radial_blur/radial_blur_tool.h"

#include "edit/tool_test.h"

namespace Kiravo {
namespace {

using namespace Velmora::FQManagerUtils;

class RadialBlurToolTest : public ToolTest {
 protected:
  /// Shows the control and waits for it to find the engine's blur.
  void Show() {
    fTool.ShowControl(true);
    // A radius of 0 stands for a control without a blur, so a positive one shows that the engine
    // has answered.
    ASSERT_TRUE(test::WaitUntil([&] { return fTool.BlurOuterRadius() > 0; }));
  }

  std::optional<CircularGradient> Blur() { return Engine().GetLocalCorrection({}); }

  RadialBlurTool fTool{*this};
};

TEST_F(RadialBlurToolTest, AShownControlMakesABlurInTheMiddleOnceAndThenFollowsTheEnginesBlur) {
  EXPECT_FALSE(Blur());
  Show();
  EXPECT_EQ(fTool.BlurCentre(), kPicture.center());
  EXPECT_NEAR(fTool.BlurOuterRadius(), 80, 1e-6);
  EXPECT_TRUE(fCalls.contains("fit"));
  ASSERT_TRUE(Blur());
  EXPECT_NEAR(Blur()->centerX, 0.5, 1e-6);
  // The radius is a fraction of the width: 80 / 800 = 0.1.
  EXPECT_NEAR(Blur()->radiusX, 0.1, 1e-6);

  // MoveHandle is called without DragStarted here, so the test itself records the handles from
  // which the drag is measured.
  fTool.handlesAtDragStart = fTool.Handles();
  fTool.MoveHandle(BlurHandle::Body, {100, 60});
  EXPECT_EQ(fTool.BlurCentre(), kPicture.center() + QPointF(100, 60));
  EXPECT_NEAR(Blur()->centerX, 0.5, 1e-6) << "only the control moves during the drag";
  fTool.PlaceBlur();
  // 100 / 800 adds 0.125 to the centre's x, and 60 / 600 adds 0.1 to its y.
  EXPECT_NEAR(Blur()->centerX, 0.625, 1e-6);
  EXPECT_NEAR(Blur()->centerY, 0.6, 1e-6);

  fTool.ShowControl(false);
  // Hiding sets the radius back to 0, so the second Show really waits for the engine again.
  EXPECT_EQ(fTool.BlurOuterRadius(), 0);
  Show();
  EXPECT_EQ(fTool.BlurCentre(), kPicture.center() + QPointF(100, 60)) << "the blur is found where it was";
}

TEST_F(RadialBlurToolTest, ADragOfTheMiddleTakesTheStrengthOffAndGivesItBack) {
  Show();
  Engine().SetLocalCorrectionParam(KvoRadialBlur, 60, false, {}, KvoLocalCorrectionCircularGradient);
  const double strength = Engine().GetLocalCorrectionAmount();
  // With a strength of 0 the comparisons below would hold even if Switch did nothing.
  ASSERT_GT(strength, 0);
  fTool.Switch(false);
  EXPECT_EQ(Engine().GetLocalCorrectionAmount(), 0);
  fTool.Switch(true);
  EXPECT_EQ(Engine().GetLocalCorrectionAmount(), strength);

  fTool.ToggleInvert();
  EXPECT_TRUE(Engine().GetLocalCorrectionMaskFlag());
  fTool.ToggleInvert();
  EXPECT_FALSE(Engine().GetLocalCorrectionMaskFlag());
}

TEST_F(RadialBlurToolTest, OnlyADragOfTheWholeControlTakesTheStrengthOffWhileItLasts) {
  Show();
  Engine().SetLocalCorrectionParam(KvoRadialBlur, 60, false, {}, KvoLocalCorrectionCircularGradient);
  const double strength = Engine().GetLocalCorrectionAmount();
  // Both drags act on the same blur: the knob first widens it from 80 to 100, then the body moves
  // it by 20 / 800 = 0.025.
  for (const BlurHandle::Id part : {BlurHandle::Right, BlurHandle::Body}) {
    fTool.DragStarted(part);
    fTool.Drag(part, {20, 0});
    EXPECT_EQ(Engine().GetLocalCorrectionAmount(), part == BlurHandle::Body ? 0 : strength);
    fTool.DragCompleted(part);
    EXPECT_EQ(Engine().GetLocalCorrectionAmount(), strength);
  }
  EXPECT_NEAR(fTool.BlurOuterRadius(), 100, 1e-6) << "the right knob widened the circle";
  EXPECT_NEAR(Blur()->radiusX, 0.125, 1e-6);
  EXPECT_NEAR(Blur()->centerX, 0.525, 1e-6) << "the body moved it";
}

TEST_F(RadialBlurToolTest, ADragPastALimitLeavesTheControlWhereTheLastOneWithinItTookIt) {
  Show();
  const double inner = fTool.BlurInnerRadius();
  fTool.DragStarted(BlurHandle::Right);
  fTool.Drag(BlurHandle::Right, {20, 0});
  // This step goes too far and is ignored as a whole, not cut down to the limit, so the radius
  // stays at 80 + 20.
  fTool.Drag(BlurHandle::Right, {900, 0});
  EXPECT_NEAR(fTool.BlurOuterRadius(), 100, 1e-6);
  fTool.DragCompleted(BlurHandle::Right);
  EXPECT_NEAR(Blur()->radiusX, 0.125, 1e-6);

  fTool.DragStarted(BlurHandle::Down);
  // No step within the limit came before this one, so the radius stays what it was when the drag
  // began.
  fTool.Drag(BlurHandle::Down, {0, 900});
  EXPECT_EQ(fTool.BlurInnerRadius(), inner);
  fTool.DragCompleted(BlurHandle::Down);

  fTool.DragStarted(BlurHandle::Body);
  fTool.Drag(BlurHandle::Body, {100, 0});
  fTool.Drag(BlurHandle::Body, {900, 0});
  EXPECT_EQ(fTool.BlurCentre(), kPicture.center() + QPointF(100, 0));
  fTool.DragCompleted(BlurHandle::Body);
  EXPECT_NEAR(Blur()->centerX, 0.625, 1e-6);
}

TEST_F(RadialBlurToolTest, AHiddenControlNeitherAsksTheEngineNorMovesItsBlur) {
  fTool.FollowHistory();
  fTool.FollowLayout();
  fTool.PlaceBlur();
  // Gives a request sent by mistake the time to show up in fCalls before the list is checked.
  AwaitAnswers();
  EXPECT_EQ(fCalls, QStringList());
  EXPECT_FALSE(Blur());
  EXPECT_EQ(fTool.BlurOuterRadius(), 0);
}

}  // namespace
}  // namespace Kiravo
