/*
 * Checks that two overlapping hide timers on one EditStatus each run their own callback, while
 * only the timer of the latest text clears it.
 */
#include <QTest>

#include <gmock/gmock.h>

#include "edit/picture/status.h"
#include "harness/app_test.h"

namespace Kiravo {
namespace {

using namespace std::chrono_literals;

TEST(EditStatusTest, AnEarlierStatussTimerLeavesALaterStatusItsWholeTime) {
  EditStatus status;
  QStringList ended;
  status.SetImageActivityStatusText("Applying");
  status.HideImageActivityStatusTextAfter(1s, [&] { ended << "first"; });
  QTest::qWait(200);
  status.SetImageActivityStatusText("Applied");
  status.HideImageActivityStatusTextAfter(2s, [&] { ended << "second"; });

  // The first timer ends about 1 s after the start, the second at about 2.2 s (200 ms of waiting
  // plus 2 s), so here the later text must still stand.
  EXPECT_TRUE(test::WaitUntil([&] { return !ended.isEmpty(); }));
  EXPECT_EQ(status.ImageActivityStatusText(), "Applied");
  EXPECT_TRUE(status.ImageActivityStatusTextVisibility());
  EXPECT_TRUE(test::WaitUntil([&] { return ended.size() == 2; }));
  EXPECT_EQ(ended, QStringList({"first", "second"})) << "each timer calls what it was given";
  EXPECT_EQ(status.ImageActivityStatusText(), "");
  EXPECT_FALSE(status.ImageActivityStatusTextVisibility());
}

}  // namespace
}  // namespace Kiravo
