/*
 * Checks who gets the keyboard in the editor: the thumbnails, sliders and tools, or the page,
 * where an arrow key turns to the next photo. Two pictures are written so that a leaked arrow
 * shows, either as a changed ImageName or, when there are edits, as the question whether to save
 * them. The tests move the focus by Tab, clicks and arrows, then wait until the editor is idle
 * before they look. The last test checks that a hint does not cover the tooltips.
 */
#include <QTest>
#include "edit/edit_test.h"
#include "edit/lists/lists_state.h"

namespace test {
namespace {

using namespace Kiravo;

class ControlsTest : public EditTest {
 protected:
  // Opens a.png with b.png beside it, as the arrows need a second photo to go to.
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
    // Gives up after 80 steps, so a missing control fails the check below instead of looping for
    // ever. If the control has the focus already, no key is pressed.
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
  // Starts from the first thumbnail if the Left before it was swallowed at the edge, so Up must
  // lead back there.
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

TEST_F(ControlsTest, AClickedLookTakesTheArrowsAndNoToolPassesThemOn) {
  Choose("Looks");
  Choose("Charm category");
  Choose("Charm 1 thumbnail");
  Press(Qt::Key_Right);
  WaitUntilIdle();
  Screenshots("clicked_look_arrow");
  // The chosen look is an unsaved edit, so an arrow that reached the page would bring up this
  // question.
  EXPECT_FALSE(Shows("Save your edits?"));
  EXPECT_EQ(FocusName(), "Charm 2 thumbnail");
  Press(Qt::Key_Left);
  EXPECT_EQ(FocusName(), "Charm 1 thumbnail");

  // Neither does a control of another tool that has no use for them pass them on.
  Choose("Crop");
  for (const char* control : {"1:1", "Rotate left"}) {
    Choose(control);
    Press(Qt::Key_Right);
    Press(Qt::Key_Left);
    WaitUntilIdle();
    EXPECT_FALSE(Shows("Save your edits?")) << control;
  }
  // Nor does a click of a tool on the picture.
  Choose("Done");
  Choose("Heal");
  Click(PointIn("picture", {0.3, 0.3}));
  WaitUntilIdle();
  Press(Qt::Key_Right);
  WaitUntilIdle();
  EXPECT_FALSE(Shows("Save your edits?"));
  EXPECT_EQ(ViewModel().ImageName(), "a.png");

  // A tool that has not been used since it opened again leaves them to the page.
  Choose("Crop");
  Choose("Heal");
  // Shows that the checks above can fail: with the same unsaved edits, an arrow that does reach
  // the page brings up the question.
  Press(Qt::Key_Right);
  WaitUntilIdle();
  EXPECT_TRUE(Shows("Save your edits?"));
}

TEST_F(ControlsTest, TheArrowsChooseTheLookTheyMoveToAndEnterKeepsIt) {
  // Reads the look from the slider's model, so the tests see what is applied and not merely which
  // thumbnail is marked.
  const auto chosen = [] { return Find("looksSlider").property("model").value<SliderState*>()->Label(); };
  Choose("Looks");
  Choose("Charm category");
  Choose("Charm 1 thumbnail");
  Press(Qt::Key_Right);
  WaitUntilIdle();
  EXPECT_EQ(FocusName(), "Charm 2 thumbnail");
  EXPECT_TRUE(Find("Charm 2 thumbnail").property("selected").toBool());
  EXPECT_FALSE(Find("Charm 1 thumbnail").property("selected").toBool());
  EXPECT_EQ(chosen(), "Charm 2");

  // Down goes a row on, and Enter then applies nothing but what the keyboard is on.
  Press(Qt::Key_Down);
  Press(Qt::Key_Return);
  WaitUntilIdle();
  EXPECT_EQ(FocusName(), "Charm 4 thumbnail");
  EXPECT_EQ(chosen(), "Charm 4");
  Press(Qt::Key_Left);
  // Key_Enter is the key of the number pad and Key_Return the main one; both must work.
  Press(Qt::Key_Enter);
  WaitUntilIdle();
  EXPECT_EQ(chosen(), "Charm 3");
  EXPECT_TRUE(Find("Charm 3 thumbnail").property("selected").toBool());
}

TEST_F(ControlsTest, ACollapsedGroupsSliderGivesUpTheKeyboard) {
  Choose("Adjust");
  Choose("Shadows thumbnail");
  Slide("firstSlider", 0.8);
  const double value = Find("firstSlider").property("value").toDouble();
  Choose("Light category");
  Screenshots("collapsed_group");
  // With the group closed, the arrows must neither move the hidden slider, whose value is compared
  // below, nor go on to the page, which would ask about the edit.
  for (int press = 0; press < 5; ++press) Press(Qt::Key_Left);
  WaitUntilIdle();
  EXPECT_FALSE(Shows("Save your edits?"));
  Choose("Light category");
  EXPECT_EQ(Find("firstSlider").property("value").toDouble(), value);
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
  // Changing the brush size edits nothing, so the page goes straight to b.png without asking.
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
  // Fade stays the chosen adjustment while Light is open, so Light has no slider to show, and a
  // return to Effects brings it back.
  Choose("Light");
  EXPECT_FALSE(Shows("firstSlider"));
  Choose("Effects");
  EXPECT_TRUE(Shows("firstSlider"));
}

using HintTest = EditTest;

/// Where the element stands in the window.
QRectF SceneRect(const QQuickItem& item) { return item.mapRectToScene(item.boundingRect()); }

/// The visible texts that read so, tooltips among them.
void FindTexts(const QQuickItem& item, const QString& text, QList<const QQuickItem*>& found) {
  // Leaves out the whole branch: opacity() is the item's own value, so a child of a faded-out
  // parent may still report 1.
  if (!item.isVisible() || item.opacity() == 0) return;
  if (item.inherits("QQuickText") && item.property("text") == text) found << &item;
  for (const QQuickItem* child : item.childItems()) FindTexts(*child, text, found);
}

TEST_F(HintTest, AFirstUseHintLeavesTheBarsTooltipsInSight) {
  // Has to be set before Open, so that the editor starts with hints wanted.
  fWantsHints = true;
  Open(WritePicture("a.png"));
  Resize(900, 600);
  Choose("Adjust");
  Slide("firstSlider", 0.7);
  Choose("Undo");
  const QQuickItem& words = Find("Undo takes back your last change.");
  for (const char* button : {"Redo", "Auto fix"}) {
    SCOPED_TRACE(button);
    const QPoint point = PointIn(button);
    // Leaves the button first, so that the next move enters it anew and brings up its tooltip.
    QTest::mouseMove(&Window(), PointIn("picture"));
    QTest::mouseMove(&Window(), point);
    QList<const QQuickItem*> tips;
    ASSERT_TRUE(WaitUntil([&] {
      // Cleared in each poll, so that the list holds just the items found in the last look.
      tips.clear();
      FindTexts(*Window().contentItem(), button, tips);
      return !tips.isEmpty();
    }));
    Screenshot(QString("hint_under_%1").arg(button));
    // The text sits two levels inside the notice, and a tooltip's text one level inside its box;
    // the outer boxes are what must not overlap.
    const QRectF notice = SceneRect(*words.parentItem()->parentItem());
    for (const QQuickItem* tip : tips) EXPECT_FALSE(SceneRect(*tip->parentItem()).intersects(notice));
  }
}

}  // namespace
}  // namespace test
