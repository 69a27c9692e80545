/*
 * Tests the crop tool against the host that ToolTest plays: the fixture passes itself to the tool,
 * which reports its requests there, and they are collected as words in fCalls. Snapshot shows what
 * has reached the engine, so the tests can tell a box that has merely moved on screen from a crop
 * that was applied. The tool has no box until a render follows Open, and Forget takes the box away
 * again.
 */
#include "edit/crop/crop_tool.h"

#include "edit/tool_test.h"

namespace Kiravo {
namespace {

// The picture lies in the holder within the crop tool's margins.
constexpr QRectF kWholeBox = ToolTest::kPicture;

// Looks a ratio up by name, so that the tests do not depend on the order of the table. An unknown
// name throws, which fails the test instead of selecting a wrong entry.
int RatioIndex(const char* name) {
  const auto& ratios = AspectRatios();
  const auto found =
      std::ranges::find_if(ratios, [name](const AspectRatio& ratio) { return qstrcmp(ratio.name, name) == 0; });
  if (found == ratios.end()) throw std::invalid_argument(name);
  return int(found - ratios.begin());
}

class CropToolTest : public ToolTest {
 protected:
  /// Opens the tool and lays it out, as the first render would.
  void OpenAndLayOut() {
    // The render must come after Open, as it is what lays out the box. The calls made so far are
    // dropped, so that a test sees just its own.
    fTool.Open();
    fTool.FollowRender(Snapshot());
    fCalls.clear();
  }

  CropTool fTool{*this};
};

TEST_F(CropToolTest, OpensOnAWholeRenderAndLaysTheBoxOverThePictureWhenItArrives) {
  fTool.Open();
  EXPECT_EQ(fCalls, QStringList({"open 3", "busy", "render whole"}));
  EXPECT_TRUE(fTool.InternalBox().isEmpty());

  // Stands for a view that was panned before; laying out the box must bring it back to the origin.
  fView.SetTranslateX(7);
  fView.SetTranslateY(7);
  fTool.FollowRender(Snapshot());
  EXPECT_EQ(fTool.InternalBox(), kWholeBox);
  EXPECT_EQ(QSizeF(fView.EditImageWidth(), fView.EditImageHeight()), QSizeF(800, 600));
  EXPECT_EQ(QPointF(fView.TranslateX(), fView.TranslateY()), QPointF(0, 0));
  EXPECT_GT(fTool.StraightenMaximum(), 0);

  fTool.Commit();
  // The first three calls belong to the opening and were checked above.
  EXPECT_EQ(fCalls.mid(3), QStringList({"close", "render crop"}));
}

TEST_F(CropToolTest, ADragReachesTheEngineOnlyAtItsEndAsOneUndoStep) {
  OpenAndLayOut();
  fTool.DragStarted();
  fTool.DragHandles(Qt::LeftEdge, {100, 0});
  EXPECT_EQ(fTool.InternalBox().left(), kWholeBox.left() + 100);
  // Shifts count from the start of the drag and do not add up: 100 and then 200 leave the side at
  // 200 of 800, which is the 0.25 expected below.
  fTool.DragHandles(Qt::LeftEdge, {200, 0});
  EXPECT_EQ(Snapshot().crop.left, 0) << "nothing during the drag";

  fTool.DragCompleted();
  EXPECT_NEAR(Snapshot().crop.left, 0.25, 1e-3);
  EXPECT_FALSE(fCalls.contains("render whole")) << "the box already shows it";
  EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(CropToolTest, ADraggedBoxFollowsThePointerOffThePictureAndComesBackWhenDropped) {
  OpenAndLayOut();
  fTool.DragStarted();
  fTool.DragBox({500, -300});
  EXPECT_EQ(fTool.InternalBox(), kWholeBox.translated(500, -300));
  EXPECT_EQ(Snapshot().crop.left, 0) << "nothing during the drag";
  fTool.DragCompleted();
  // The box is as large as the picture, so there is just one place where it can come to rest.
  EXPECT_EQ(fTool.InternalBox(), kWholeBox);
  EXPECT_EQ(std::pair(Snapshot().crop.left, Snapshot().crop.right), std::pair(0.0, 1.0)) << "the whole picture still";
}

TEST_F(CropToolTest, ABoxDragCutOffByAResizeOrByClosingTheToolMovesNothingLater) {
  OpenAndLayOut();
  fTool.DragStarted();
  fTool.DragHandles(Qt::LeftEdge, {300, 0});
  fTool.DragCompleted();
  const auto expectTheBoxStays = [&](const char* after) {
    // The handle moved the left side by 300 of 800, hence 0.375. If the abandoned box drag of -300
    // were applied later, the left side would return to 0 and the right one to 0.625.
    EXPECT_NEAR(Snapshot().crop.left, 0.375, 1e-3) << after;
    EXPECT_NEAR(Snapshot().crop.right, 1, 1e-3) << after;
  };
  expectTheBoxStays("the handle's drag");

  fTool.DragStarted();
  fTool.DragBox({-300, 0});
  // The window is resized under the drag: the box is laid out again, and the drag began on the one before.
  fView.holder = kHolder - QSizeF(100, 100);
  // Laying out again must also drop the pending box drag, so the release that follows has nothing
  // to apply.
  fTool.FollowHolder();
  fTool.DragCompleted();
  expectTheBoxStays("the release after the resize");

  fTool.DragStarted();
  fTool.DragBox({-300, 0});
  // Closing the tool forgets the box, and the drag is never released.
  fTool.Forget();
  fView.holder = kHolder;
  OpenAndLayOut();
  fTool.DragStarted();
  // A top handle leaves the left and right sides alone, so a change in them could come only from
  // the box drag before the closing.
  fTool.DragHandles(Qt::TopEdge, {0, 100});
  fTool.DragCompleted();
  expectTheBoxStays("the next handle's drag after the tool was closed");
}

TEST_F(CropToolTest, TheStraightenSliderTurnsTheBoxByTenthsOfADegree) {
  OpenAndLayOut();
  fTool.StraightenStarted();
  fTool.Straighten(2.34);
  EXPECT_DOUBLE_EQ(fTool.StraightenValue(), 2.3);
  // The value is an angle, not a step from the last one: -1.06 replaces 2.3 and is rounded to
  // -1.1.
  fTool.Straighten(-1.06);
  fTool.StraightenCompleted();
  EXPECT_NEAR(Snapshot().crop.angle, -1.1, 1e-9);
  EXPECT_EQ(UndoSteps(), 1) << "the moves and each end of the frame's absence are one step";
}

TEST_F(CropToolTest, ARatioShapesTheBoxAndIsKeptByTheEngine) {
  OpenAndLayOut();
  const int square = RatioIndex("1x1");
  fTool.SelectAspectRatio(square);
  EXPECT_EQ(fTool.InternalBox().width(), fTool.InternalBox().height());
  EXPECT_EQ(fTool.SelectedConstraintIndex(), square);
  EXPECT_EQ(Snapshot().constraintIndex, square);
  EXPECT_EQ(fCalls, QStringList({"render whole"}));

  fCalls.clear();
  fTool.SelectAspectRatio(square);
  EXPECT_EQ(fCalls, QStringList()) << "the same ratio again changes nothing";
  EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(CropToolTest, ATurnIsMadeByTheEngineAndTheBoxFollowsIt) {
  OpenAndLayOut();
  fTool.Rotate(/*clockwise=*/true);
  // The box is awaited, since it changes only once the engine has turned the picture. Upright, 800
  // by 600 has the ratio 600 / 800 = 0.75, and the box must also fit the holder.
  const auto isPortrait = [&] {
    const QRectF box = fTool.InternalBox();
    return std::abs(box.width() / box.height() - 0.75) < 1e-6 && QRectF({}, kHolder).contains(box);
  };
  EXPECT_TRUE(test::WaitUntil(isPortrait)) << fTool.InternalBox().width() << 'x' << fTool.InternalBox().height();
  EXPECT_EQ(fCalls, QStringList({"edit"}));
  EXPECT_NE(Snapshot().orientation, KvoImageOrientation::FQImageOrientationNormal);

  fTool.Reset();
  EXPECT_TRUE(test::WaitUntil([&] { return fTool.InternalBox() == kWholeBox; }));
  EXPECT_EQ(Snapshot().orientation, KvoImageOrientation::FQImageOrientationNormal);
}

TEST_F(CropToolTest, CancelTakesBackTheVisitBeforeThePanelCloses) {
  OpenAndLayOut();
  fTool.Cancel();
  // The order matters here: the visit is undone first, then the panel closes, then the view is
  // refreshed.
  EXPECT_EQ(fCalls, QStringList({"undo tool", "close", "refresh"}));
}

TEST_F(CropToolTest, NothingButOpeningActsBeforeTheBoxIsLaidOutOrAfterItIsForgotten) {
  const std::function<void()> actions[] = {
      [&] { fTool.DragStarted(); },
      [&] { fTool.DragHandles(Qt::RightEdge, {-50, 0}); },
      [&] { fTool.DragBox({10, 10}); },
      [&] { fTool.DragCompleted(); },
      [&] { fTool.Straighten(5); },
      [&] { fTool.SelectAspectRatio(RatioIndex("1x1")); },
      [&] { fTool.Rotate(/*clockwise=*/false); },
      [&] { fTool.StraightenStarted(); },
      [&] { fTool.StraightenCompleted(); },
      [&] { fTool.FollowHolder(); },
  };
  // The first round runs on a tool that was never opened, the second on one that was laid out and
  // then forgotten. OpenAndLayOut clears the calls, so Forget itself must make none either.
  for (const bool forgotten : {false, true}) {
    if (forgotten) {
      OpenAndLayOut();
      fTool.Forget();
      EXPECT_TRUE(fTool.InternalBox().isEmpty());
    }
    for (const auto& action : actions) action();
    EXPECT_EQ(fCalls, QStringList());
    const EditSnapshot engine = Snapshot();
    EXPECT_EQ(engine.crop.left, 0);
    EXPECT_EQ(engine.crop.angle, 0);
    EXPECT_EQ(engine.orientation, KvoImageOrientation::FQImageOrientationNormal);
  }
}

}  // namespace
}  // namespace Kiravo
