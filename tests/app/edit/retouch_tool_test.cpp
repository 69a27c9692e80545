/*
 * Tests the blemish repair on a plain picture with one black spot, checking the order of the calls
 * the tool makes, its single undo step, and that it stays idle while something else runs.
 */
#include "edit/retouch/retouch_tool.h"

#include <QPainter>

#include "edit/tool_test.h"
#include "services/localized_strings.h"

namespace Kiravo {
namespace {

constexpr QPoint kSpot(600, 150);

QImage WithSpot() {
  QImage picture = ToolTest::Plain();
  // The temporary painter ends with this statement, before the picture is returned.
  QPainter(&picture).fillRect(QRect(kSpot - QPoint(4, 4), QSize(8, 8)), Qt::black);
  return picture;
}

class RetouchToolTest : public ToolTest {
 protected:
  RetouchToolTest() : ToolTest(WithSpot()) {}

  /// Waits for the repair that was asked for to be over.
  void Finish() {
    ASSERT_TRUE(test::WaitUntil([&] { return fCalls.contains("render crop"); }));
  }

  RetouchTool fTool{*this};
};

TEST_F(RetouchToolTest, AHealedSpotIsOneUndoStepAndSaysSo) {
  // The place is given in fractions of the picture: 600 / 800 = 0.75 and 150 / 600 = 0.25.
  fTool.FixBlemishAt({double(kSpot.x()) / 800, double(kSpot.y()) / 600});
  Finish();
  EXPECT_EQ(fRecorded, 1);
  EXPECT_EQ(fDropped, 0);
  EXPECT_EQ(fCalls, QStringList({"busy", "status ", "idle", "status " + GetResourceString("BlemishRemoved"),
                                 "hide after 3 s", "render crop"}));
  EXPECT_TRUE(Snapshot().canUndo);
}

TEST_F(RetouchToolTest, NoRepairStartsWhileAnotherOperationRuns) {
  fBusy = true;
  fTool.FixBlemishAt({0.5, 0.5});
  // No call is expected that could be waited for, so a fixed time has to do.
  QTest::qWait(50);
  EXPECT_EQ(fCalls, QStringList());
  EXPECT_EQ(fRecorded, 0);
}

}  // namespace
}  // namespace Kiravo
