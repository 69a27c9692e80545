#include "edit/retouch/red_eye_tool.h"

#include "edit/tool_test.h"
#include "services/localized_strings.h"

namespace Kiravo {
namespace {

class RedEyeToolTest : public ToolTest {
 protected:
  /// Waits for the repair that was asked for to be over.
  void Finish() {
    ASSERT_TRUE(test::WaitUntil([&] { return fCalls.contains("render crop"); }));
  }

  RedEyeTool fTool{*this};
};

TEST_F(RedEyeToolTest, AnEyeThatIsNotThereLeavesNoUndoStep) {
  for (const bool pets : {false, true}) {
    fCalls.clear();
    fTool.ChooseEyes(pets);
    fTool.FixAt({0.2, 0.8});
    Finish();
    EXPECT_EQ(fCalls.mid(1, 1), QStringList({"status " + GetSharedResourceString("FixingRedEye")}));
    EXPECT_TRUE(fCalls.contains("status " + GetResourceString(pets ? "NoPetEye" : "NoRedEye")));
  }
  fCalls.clear();
  fTool.FixEverywhere();
  Finish();
  EXPECT_TRUE(fCalls.contains("status " + GetResourceString("NoRedEye")));
  EXPECT_FALSE(Snapshot().canUndo);
}

TEST_F(RedEyeToolTest, NoRepairStartsWhileAnotherOperationRuns) {
  fStatus.SetImageActivityInProgress(true);
  fCalls.clear();
  fTool.FixAt({0.5, 0.5});
  fTool.FixEverywhere();
  AwaitAnswers();
  EXPECT_EQ(fCalls, QStringList());
  EXPECT_FALSE(Snapshot().canUndo);
}

}  // namespace
}  // namespace Kiravo
