#include "edit/retouch/heal_tool.h"

#include <QPainter>

#include "edit/tool_test.h"
#include "services/localized_strings.h"

namespace Kiravo {
namespace {

constexpr QPoint kSpot(600, 150);

QImage WithSpot() {
  QImage picture = ToolTest::Plain();
  QPainter(&picture).fillRect(QRect(kSpot - QPoint(4, 4), QSize(8, 8)), Qt::black);
  return picture;
}

class HealToolTest : public ToolTest {
 protected:
  HealToolTest() : ToolTest(WithSpot()) {}

  /// Waits for the repair that was asked for to be over.
  void Finish() {
    ASSERT_TRUE(test::WaitUntil([&] { return fCalls.contains("render crop"); }));
  }

  HealTool fTool{*this};
};

TEST_F(HealToolTest, AHealedSpotIsOneUndoStepAndSaysSo) {
  fTool.FixAt({double(kSpot.x()) / 800, double(kSpot.y()) / 600});
  Finish();
  EXPECT_EQ(fCalls, QStringList({"busy", "idle", "status " + GetResourceString("BlemishRemoved"), "render crop"}));
  EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(HealToolTest, DoneKeepsTheVisitsRepairsAndCancelTakesThemBackFirst) {
  fStatus.SetImageActivityStatusText(GetResourceString("BlemishRemoved"));
  fCalls.clear();
  fTool.Commit();
  EXPECT_EQ(fCalls, QStringList({"status ", "close"}));
  fStatus.SetImageActivityStatusText(GetResourceString("BlemishRemoved"));
  fCalls.clear();
  fTool.Cancel();
  EXPECT_EQ(fCalls, QStringList({"undo tool", "refresh", "status ", "close"}));
}

TEST_F(HealToolTest, TheBrushShowsWhileItsSizeChangesUntilThePointerIsOverThePicture) {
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

}  // namespace
}  // namespace Kiravo
