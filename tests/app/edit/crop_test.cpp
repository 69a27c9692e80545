/*
 * Drives the crop tool through the window as a user would, with named buttons, handles and keys,
 * and checks the screen, the undo history and the saved file. Box gives the crop box as it lies in
 * the window, while ComesToHaveRatio waits for the edited picture to take a shape. The tests
 * differ in how a visit to the tool ends: with Done, with Cancel or by choosing another tool.
 */
#include "edit/crop/crop_state.h"
#include "edit/edit_test.h"

namespace test {
namespace {

class CropTest : public EditTest {
 protected:
  static QRect Box() {
    const QQuickItem& box = Find("cropBox");
    return box.mapRectToScene(box.boundingRect()).toRect();
  }
  static bool ComesToHaveRatio(double ratio) {
    return WaitUntil([ratio] { return std::abs(PictureRect().width() / PictureRect().height() - ratio) < 0.01; });
  }
};

TEST_F(CropTest, WhatIsInTheBoxIsWhatIsShownAndSaved) {
  // The turns are made between two drags, so the box must follow the picture through them and
  // still take handles afterwards. The empty list is the case without a turn.
  const QStringList turns[] = {{},
                               {"Rotate right"},
                               {"Flip horizontally"},
                               {"Rotate left", "Flip vertically"},
                               {"Rotate left", "Flip horizontally"}};
  Open(WritePicture("a.jpg"));
  for (const QStringList& buttons : turns) {
    SCOPED_TRACE(qPrintable(buttons.join(", ")));
    Choose("Crop");
    DragBy("handleTL", {260, 90});
    Slide("straightenSlider", 0.7);
    for (const QString& button : buttons) Choose(button);
    DragBy("handleBR", {-70, -40});
    DragBy("cropBox", {-30, 25});
    // The box is grabbed while the tool is open, since it is the reference for both the screen
    // after Done and the saved file.
    const QImage inBox = Window().grabWindow().copy(Box());
    Choose("Done");
    EXPECT_TRUE(ComesToMatch(inBox));
    EXPECT_TRUE(ComesToMatch(SaveAndRead()));

    Choose("Undo");
    EXPECT_FALSE(ViewModel().History()->UndoEnabled()) << "one visit of the tool is one step";
    EXPECT_TRUE(ComesToMatch(QuarteredPicture()));
  }
}

TEST_F(CropTest, ARatioHoldsThroughDragsKeysAndAChangeOfTheWindow) {
  Open(WritePicture("a.png"));
  Choose("Crop");
  Choose("1:1");
  DragBy("handleR", {-120, 0});
  Resize(1000, 700);
  const QRect before = Box();
  // The arrow key moves the box only if the box has the focus; one press is 8 units to the right.
  Find("cropBox").forceActiveFocus();
  Press(Qt::Key_Right);
  EXPECT_EQ(Box(), before.translated(8, 0));

  // Another tool keeps the crop, and the ratio is remembered.
  Choose("Heal");
  EXPECT_TRUE(ComesToHaveRatio(1));
  const QSize saved = SaveAndRead().size();
  EXPECT_EQ(saved.width(), saved.height());
  // A square over the whole height would be 800 wide, so a width below 700 shows that the handle's
  // drag was kept.
  EXPECT_LT(saved.width(), 700);
  EXPECT_TRUE(fDesktop.actions.contains("Crop: AspectRatio: 1x1"));
  Choose("Crop");
  EXPECT_EQ(Box(), before.translated(8, 0));
  EXPECT_EQ(ViewModel().Crop()->CropConstraintText(), "1:1");

  Choose("Rotate left");
  Choose("Original");
  // Turned left, the 1200 by 800 picture stands upright, so its original ratio is now 800 / 1200.
  // Reset must take back the turn as well, which the saved size shows.
  EXPECT_NEAR(double(Box().width()) / Box().height(), 2 / 3.0, 0.01);
  Choose("Reset");
  Choose("Done");
  EXPECT_EQ(SaveAndRead().size(), QSize(1200, 800));
}

TEST_F(CropTest, TheNextPictureStartsWithAFreeBox) {
  WritePicture("b.jpg");
  Open(WritePicture("a.jpg"));
  for (const char* button : {"Crop", "1:1", "Done"}) Choose(button);
  // The right arrow leaves the edited picture, which brings up the question about saving.
  Press(Qt::Key_Right);
  Choose("Don't Save");
  Find("b.jpg");
  Choose("Crop");
  EXPECT_EQ(ViewModel().Crop()->CropConstraintText(), "Free");
  Screenshots("crop");
}

TEST_F(CropTest, CancelTakesBackWhatThisVisitDidAndNothingBefore) {
  Open(WritePicture("a.jpg"));
  for (const char* button : {"Crop", "1:1", "Done"}) Choose(button);
  // The square made before these visits must survive each Cancel: the middle 800 of 1200 columns,
  // starting at 200. The visit that ends with Undo leaves a step to redo, and Cancel must drop
  // that too.
  const QStringList visits[] = {
      {}, {"Rotate right", "16:9"}, {"16:9", "Undo"}, {"16:9", "Undo", "Redo", "Flip vertically"}};
  for (const QStringList& buttons : visits) {
    Choose("Crop");
    for (const QString& button : buttons) Choose(button);
    Choose("Cancel");
    EXPECT_TRUE(ComesToMatch(QuarteredPicture().copy(200, 0, 800, 800))) << qPrintable(buttons.join(", "));
    EXPECT_FALSE(ViewModel().History()->RedoEnabled()) << "nothing cancelled comes back";
  }
}

}  // namespace
}  // namespace test
