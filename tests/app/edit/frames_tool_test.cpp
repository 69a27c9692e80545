/*
 * Drives the frames tool and its list through a fixture that is also the tool's page, so what the
 * tool asks of the page is recorded in fCalls. A frame is tried, tried again, applied and given a
 * thumbnail, and a tool that was not opened must leave its list unbuilt.
 */
#include "edit/lists/frames_tool.h"

#include "edit/lists/lists_state.h"
#include "edit/tool_test.h"

namespace Kiravo {
namespace {

class FramesToolTest : public ToolTest {
 protected:
  /// The first frame, once the list is built.
  ThumbListItemData& FirstFrame() {
    // More than one item is awaited because the item at index 1 is the one returned.
    EXPECT_TRUE(test::WaitUntil([&] { return fLists.Borders()->Items().size() > 1; }));
    Engine();
    QCoreApplication::processEvents();
    return *fLists.Borders()->Items()[1];
  }

  ListsState fLists;
  FramesTool fTool{*this, *fLists.Borders()};
};

TEST_F(FramesToolTest, AFrameIsTriedAndThenMadeAStepOfItsOwn) {
  fTool.Open();
  EXPECT_EQ(fCalls.value(0), "open 5");
  ThumbListItemData& frame = FirstFrame();
  fTool.Choose(&frame);
  EXPECT_TRUE(frame.IsItemSelected());
  EXPECT_EQ(Engine().GetCurrentBorderIndex(), frame.ItemIndex());
  // Opening and the first choice have left calls here, which would hide whether the second choice
  // makes any.
  fCalls.clear();
  fTool.Choose(&frame);
  EXPECT_EQ(fCalls, QStringList()) << "the frame that shows already";
  fTool.Apply();
  EXPECT_EQ(fCalls, QStringList({"edit"}));
  EXPECT_EQ(UndoSteps(), 2) << "the frame tried, and the frame made";

  const QImage thumbnail(8, 8, QImage::Format_RGB32);
  fTool.ShowThumbnail(thumbnail);
  for (const ThumbListItemData* each : fLists.Borders()->Items()) {
    EXPECT_FALSE(each->ItemThumb().isNull()) << "every frame shows the picture";
  }
}

TEST_F(FramesToolTest, AClosedToolNeitherBuildsItsListNorFollowsTheEngine) {
  fTool.Refresh();
  AwaitAnswers();
  EXPECT_FALSE(fLists.Borders()->IsBuilt());
}

}  // namespace
}  // namespace Kiravo
