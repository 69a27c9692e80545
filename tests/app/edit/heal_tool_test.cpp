/*
 * Taps black spots on a plain picture with the healing tool, and with the red-eye tool beside it,
 * and checks what reaches the page. The fixture is itself that page, so busy state, status texts,
 * renders and closing land in fCalls in the order they happen. A finished repair asks for "render
 * crop", which the tests use as their signal to go on.
 */
#include "edit/retouch/heal_tool.h"

#include <QPainter>

#include "edit/retouch/red_eye_tool.h"
#include "edit/tool_test.h"
#include "services/localized_strings.h"

namespace Kiravo {
namespace {

constexpr QPoint kSpot(600, 150);
constexpr QPoint kOtherSpot(200, 450);

QImage WithSpot() {
  QImage picture = ToolTest::Plain();
  for (const QPoint spot : {kSpot, kOtherSpot}) {
    // The painter is a temporary that ends with this statement, so the picture is free again
    // before it is returned. For kSpot the square covers x from 596 to 603 and y from 146 to 153.
    QPainter(&picture).fillRect(QRect(spot - QPoint(4, 4), QSize(8, 8)), Qt::black);
  }
  return picture;
}

// The tools take fractions of the 800 by 600 picture: kSpot becomes (0.75, 0.25).
QPointF PlaceOf(QPoint spot) { return {double(spot.x()) / 800, double(spot.y()) / 600}; }

class HealToolTest : public ToolTest {
 protected:
  HealToolTest() : ToolTest(WithSpot()) {}

  /// Waits for the repair that was asked for to be over.
  void Finish() {
    ASSERT_TRUE(test::WaitUntil([&] { return fCalls.contains("render crop"); }));
  }

  bool HasPicture() const override { return fHasPicture; }

  HealTool fTool{*this};
  /// Repairs through the same runner, with a text while it runs.
  RedEyeTool fRedEye{*this};
  // A test clears this to act as though the photo had been left while a repair still runs.
  bool fHasPicture = true;
};

TEST_F(HealToolTest, AHealedSpotIsOneUndoStepAndSaysSo) {
  fTool.FixAt(PlaceOf(kSpot));
  Finish();
  EXPECT_EQ(fCalls, QStringList({"busy", "idle", "status " + GetResourceString("BlemishRemoved"), "render crop"}));
  EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(HealToolTest, ATapWhileARepairRunsIsRepairedAfterIt) {
  const struct {
    std::function<void(QPointF)> fixAt;
    QStringList calls;
    int undoSteps;
  } tools[] = {
      {[&](QPointF place) { fTool.FixAt(place); },
       {"busy", "render crop", "idle", "status " + GetResourceString("BlemishRemoved"), "render crop"},
       2},
      // The spots are no eyes. The running text stays until the second has ended.
      {[&](QPointF place) { fRedEye.FixAt(place); },
       {"busy", "status " + GetSharedResourceString("FixingRedEye"), "render crop", "idle",
        "status " + GetResourceString("NoRedEye"), "render crop"},
       0},
  };
  for (const auto& tool : tools) {
    // Setting the text is itself recorded as a call, so it comes before the list is cleared.
    fStatus.SetImageActivityStatusText({});
    fCalls.clear();
    tool.fixAt(PlaceOf(kSpot));
    // No event is processed between the two taps, so the second meets a repair that has not ended.
    // One busy and one idle must then enclose both repairs.
    tool.fixAt(PlaceOf(kOtherSpot));
    ASSERT_TRUE(test::WaitUntil([&] { return fCalls.count("render crop") == 2; })) << fCalls.join(", ").toStdString();
    EXPECT_EQ(fCalls, tool.calls);
    EXPECT_EQ(UndoSteps(), tool.undoSteps);
  }
}

TEST_F(HealToolTest, DoneKeepsTheVisitsRepairsAndCancelTakesThemBackFirst) {
  fStatus.SetImageActivityStatusText(GetResourceString("BlemishRemoved"));
  fCalls.clear();
  fTool.Commit();
  EXPECT_EQ(fCalls, QStringList({"status ", "close"}));
  fStatus.SetImageActivityStatusText(GetResourceString("BlemishRemoved"));
  fCalls.clear();
  fTool.Cancel();
  // The repairs are undone before the page is refreshed and closed.
  EXPECT_EQ(fCalls, QStringList({"undo tool", "refresh", "status ", "close"}));
}

TEST_F(HealToolTest, TheBrushShowsWhileItsSizeChangesUntilThePointerIsOverThePicture) {
  // The size is rounded to whole numbers, 24.6 to 25.
  fTool.SizeBrush(24.6);
  EXPECT_EQ(fTool.BrushSize(), 25);
  EXPECT_TRUE(fTool.BrushShown());
  fTool.PointerEntered();
  EXPECT_FALSE(fTool.BrushShown());
}

TEST_F(HealToolTest, NoRepairStartsWhileAnotherOperationRuns) {
  fStatus.SetImageActivityInProgress(true);
  fCalls.clear();
  fTool.FixAt({0.5, 0.5});
  AwaitAnswers();
  EXPECT_EQ(fCalls, QStringList());
  EXPECT_FALSE(Snapshot().canUndo);
}

TEST_F(HealToolTest, ARefusedTapOrARepairCutShortByLeavingLeavesTheNextToEndTheBusyState) {
  // This tap is refused because the page is busy. It must leave nothing behind that would make the
  // next tap wait.
  fStatus.SetImageActivityInProgress(true);
  fTool.FixAt(PlaceOf(kSpot));
  fStatus.SetImageActivityInProgress(false);
  fTool.FixAt(PlaceOf(kSpot));
  // The repair has been asked for but its answer has not been handled, so it will find a page
  // without a picture.
  fHasPicture = false;
  AwaitAnswers();
  // Leaving the picture ends the page's busy state.
  fHasPicture = true;
  fStatus.SetImageActivityInProgress(false);
  fTool.FixAt(PlaceOf(kOtherSpot));
  Finish();
  EXPECT_FALSE(fStatus.ImageActivityInProgress());
}

}  // namespace
}  // namespace Kiravo
