#include "edit/edit_test.h"

namespace test {
namespace {

using namespace Kiravo;

class ControlsTest : public EditTest {
 protected:
  void SetUp() override {
    WritePicture("b.png");
    Open(WritePicture("a.png"));
  }

  static QString FocusName() {
    const QQuickItem* item = Window().activeFocusItem();
    return item ? item->objectName() : QString();
  }

  /// Tabs until a control whose name ends so has the keyboard, and gives its name.
  static QString TabTo(const QString& ending) {
    for (int step = 0; step < 80 && !FocusName().endsWith(ending); ++step) Press(Qt::Key_Tab);
    EXPECT_TRUE(FocusName().endsWith(ending)) << FocusName().toStdString();
    return FocusName();
  }
};

TEST_F(ControlsTest, TheArrowsMoveThroughTheThumbnailsAndLeaveThePhotoAlone) {
  Choose("Looks");
  Choose("Black & white");
  const QString first = TabTo(" thumbnail");
  Press(Qt::Key_Right);
  const QString right = FocusName();
  Screenshots("looks_arrow");
  EXPECT_TRUE(right.endsWith(" thumbnail") && right != first) << right.toStdString();
  Press(Qt::Key_Left);
  EXPECT_EQ(FocusName(), first);
  // At the edge of the grid the key still stays with it.
  Press(Qt::Key_Left);
  Press(Qt::Key_Down);
  const QString below = FocusName();
  EXPECT_TRUE(below.endsWith(" thumbnail") && below != first && below != right) << below.toStdString();
  Press(Qt::Key_Up);
  EXPECT_EQ(FocusName(), first);
  WaitUntilIdle();
  EXPECT_EQ(ViewModel().ImageName(), "a.png");

  // A slider keeps them too.
  Choose("Faded B&W thumbnail");
  TabTo("looksSlider");
  const double value = Find("looksSlider").property("value").toDouble();
  Press(Qt::Key_Left);
  WaitUntilIdle();
  EXPECT_LT(Find("looksSlider").property("value").toDouble(), value);
  EXPECT_EQ(ViewModel().ImageName(), "a.png");
}

TEST_F(ControlsTest, AClosedPanelGivesUpTheKeyboard) {
  Choose("Heal");
  TabTo("brushSlider");
  const double size = Find("brushSlider").property("value").toDouble();
  Press(Qt::Key_Right);
  EXPECT_GT(Find("brushSlider").property("value").toDouble(), size);
  Choose("Done");
  Screenshots("heal_done");
  EXPECT_FALSE(Window().activeFocusItem() && !Window().activeFocusItem()->isVisible()) << FocusName().toStdString();
  Press(Qt::Key_Right);
  ASSERT_TRUE(WaitUntil([] { return ViewModel().ImageName() == "b.png"; }));
}

TEST_F(ControlsTest, TheAdjustSliderBelongsToTheOpenGroup) {
  Choose("Adjust");
  EXPECT_TRUE(Shows("firstSlider"));
  Choose("Effects");
  Screenshots("adjust_other_group");
  EXPECT_FALSE(Shows("firstSlider"));
  Choose("Fade");
  EXPECT_EQ(Find("firstSlider").property("value"), 0);
  Choose("Light");
  EXPECT_FALSE(Shows("firstSlider"));
  Choose("Effects");
  EXPECT_TRUE(Shows("firstSlider"));
}

}  // namespace
}  // namespace test
