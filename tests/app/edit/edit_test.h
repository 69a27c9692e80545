#pragma once

#include "edit/edit_page_view_model.h"
#include "harness/app_test.h"

namespace test {

/// The edit page over the real engine.
class EditTest : public AppTest {
 protected:
  /// Red, green, blue and yellow quarters, in reading order, each shaded from left to right.
  static QImage QuarteredPicture(QSize size = {1200, 800});
  /// Saves into the scratch folder, in the format that the name says, and gives the path.
  QString WritePicture(const QString& name, const QImage& picture = QuarteredPicture()) const;
  QString WriteFile(const QString& name, const QByteArray& contents) const;

  /// Starts the application on a file, as a user who has been here before, and waits for the engine's picture.
  void Open(const QString& path);
  /// From the main page, through the picker.
  void Pick(const QString& path);
  static Kiravo::EditPageViewModel& ViewModel() { return Kiravo::Service<Kiravo::EditPageViewModel>(); }
  /// Waits until nothing is running or queued.
  static void WaitUntilIdle();
  /// Waits until no category of a list is opening or closing.
  static void WaitUntilFolded();
  /// Clicks when the page is idle and the element has stopped moving, and waits for the outcome.
  static void Choose(const QString& name);
  /// Drags a slider's handle to a fraction of its track.
  static void Slide(const QString& slider, double fraction, int moves = 8);
  /// Drags an element by its middle.
  static void DragBy(const QString& name, QPoint shift);

  /// The picture's rectangle in the window.
  static QRectF PictureRect();
  /// What the window shows at a point, in fractions of that rectangle.
  static QColor ScreenColor(QPointF fraction);
  /// Waits until the screen shows this colour there, give or take a little.
  static testing::AssertionResult ComesToShow(QPointF fraction, QColor color);
  /// Waits until the screen shows another colour there.
  static testing::AssertionResult ComesToDiffer(QPointF fraction, QColor color);

  /// Waits until the screen shows this picture, at whatever size.
  static testing::AssertionResult ComesToMatch(const QImage& picture);

  /// Saves as the user would, and reads the file.
  QImage SaveAndRead();

  /// Takes the screen at the smallest size and at full HD, if screenshots are being collected.
  static void Screenshots(const QString& name);

  /// Unless this is set, `Open` counts every hint as seen, so that none floats over the picture.
  bool fWantsHints = false;
};

}  // namespace test
