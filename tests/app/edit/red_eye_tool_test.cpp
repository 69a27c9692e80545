/*
 * Tests the red eye repair at two levels. RedEyeToolTest drives the tool alone and reads the calls
 * it makes to its surroundings from fCalls, while RedEyeWindowTest works the buttons of the whole
 * application and compares saved pictures. Both check that a search without a find says so and
 * adds no undo step.
 */
#include "edit/retouch/red_eye_tool.h"

#include <cmath>
#include <vector>

#include "edit/edit_test.h"
#include "edit/tool_test.h"
#include "services/localized_strings.h"
#include "support/files.h"

namespace Kiravo {
namespace {

class RedEyeToolTest : public ToolTest {
 protected:
  /// Waits for the repair that was asked for to be over.
  void Finish() {
    // The wait looks through the whole list, so fCalls has to be cleared before each repair; an
    // entry left from the one before would end it at once.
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
    // mid gives a shorter list instead of failing when fewer calls were made, so a missing status
    // shows up as a plain mismatch.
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
  // Cleared after the status is set, so that only calls made by the repairs count.
  fCalls.clear();
  fTool.FixAt({0.5, 0.5});
  fTool.FixEverywhere();
  AwaitAnswers();
  EXPECT_EQ(fCalls, QStringList());
  EXPECT_FALSE(Snapshot().canUndo);
}

class RedEyeWindowTest : public test::EditTest {
 protected:
  /// A place where a repair changed the picture: the pixels whose red changed, within a pupil's reach of the first.
  struct Change {
    QPoint first;
    int pixels = 0;
    int redBefore = 0;  ///< Summed over the pixels: red less green.
    int redAfter = 0;
  };
  // Scans row by row and gathers each changed pixel into the first group whose starting pixel is
  // less than kReach away, adding steps across and down. From a start at (100, 50), the pixel
  // (110, 75) is 35 away and joins, while (120, 75) is 45 away and opens a new group. Both
  // pictures must have the same size, since the coordinates of one are used in the other.
  static std::vector<Change> Changes(const QImage& before, const QImage& after) {
    constexpr int kChanged = 40, kReach = 40;
    std::vector<Change> changes;
    for (int y = 0; y < before.height(); ++y) {
      for (int x = 0; x < before.width(); ++x) {
        const QColor was = before.pixelColor(x, y), is = after.pixelColor(x, y);
        if (std::abs(is.red() - was.red()) < kChanged) continue;
        auto change = std::ranges::find_if(
            changes, [&](const Change& c) { return (c.first - QPoint(x, y)).manhattanLength() < kReach; });
        // insert returns an iterator to the new element, which stays valid even if the vector had
        // to grow.
        if (change == changes.end()) change = changes.insert(changes.end(), {.first = {x, y}});
        ++change->pixels;
        change->redBefore += was.red() - was.green();
        change->redAfter += is.red() - is.green();
      }
    }
    return changes;
  }
};

TEST_F(RedEyeWindowTest, FixingAutomaticallyRepairsTheEyesOfACroppedStraightenedPhoto) {
  SKIP_WITHOUT_SAMPLES();
  Open(QString::fromStdString(test::Sample("photos/redeye-couple.jpg").string()));
  Choose("Crop");
  Choose("1:1");
  Slide("straightenSlider", 0.7);
  Choose("Done");
  ASSERT_NE(ViewModel().Engine().GetCropValues().angle, 0);
  // Read after the crop and the straightening, so that the repair is the only difference from the
  // later picture.
  const QImage before = SaveAndRead();

  for (const char* button : {"Red eye", "Fix automatically"}) Choose(button);
  Find(GetResourceString("RedEyeFixed"));
  Screenshots("red_eye_fixed");
  Choose("Done");
  const QImage after = SaveAndRead();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.width(), after.height());
  const std::vector<Change> changes = Changes(before, after);
  EXPECT_EQ(changes.size(), 4U) << "the couple's eyes";
  for (const Change& change : changes) {
    // On average, red must exceed green by more than 40 in each changed pixel before the repair.
    // Afterwards less than a third of the sum may be left: 900 has to fall below 300.
    EXPECT_GT(change.redBefore, 40 * change.pixels) << change.first.x() << ", " << change.first.y();
    EXPECT_LT(change.redAfter, change.redBefore / 3) << change.first.x() << ", " << change.first.y();
  }
}

TEST_F(RedEyeWindowTest, FixingAutomaticallyAPhotoWithoutEyesSaysSo) {
  Open(WritePicture("a.jpg"));
  Choose("Crop");
  Choose("1:1");
  Slide("straightenSlider", 0.7);
  Choose("Done");
  Choose("Adjust");
  Choose("Shadows thumbnail");
  Slide("firstSlider", 0.8);
  for (const char* button : {"Red eye", "Fix automatically"}) Choose(button);
  Find(GetResourceString("NoRedEye"));
  Choose("Done");
  // The crop and the shadows are two steps. Had the search added a third, undo would still be
  // enabled after these two.
  for (const char* button : {"Undo", "Undo"}) Choose(button);
  EXPECT_FALSE(ViewModel().History()->UndoEnabled()) << "the search left no step of its own";
}

}  // namespace
}  // namespace Kiravo
