/*
 * Implements the steps that tests of the edit page share: making pictures, starting on a file,
 * acting on named elements, and comparing the screen with colours or images. Actions such as
 * Choose, Slide and DragBy end by waiting until the engine is idle, so the next step meets a
 * settled page. The ComesTo checks poll the window until it fits or the wait runs out, because a
 * render may arrive later than the action that caused it.
 */
#include "edit/edit_test.h"

#include "edit/hints/hints.h"
#include "platform/files.h"

namespace test {
namespace {

constexpr int kColorTolerance = 6;

// The largest difference in one channel, not their sum: (10, 20, 30) and (14, 20, 21) are 9 apart.
int Distance(QColor a, QColor b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Searches the tree of items downwards. A hidden item ends its branch, so an animation inside it
// does not hold up the wait.
bool IsUnfolding(const QQuickItem& item) {
  const auto isUnfolding = [](const QQuickItem* child) { return IsUnfolding(*child); };
  return item.isVisible() &&
         (item.property("unfolding").toBool() || std::ranges::any_of(item.childItems(), isUnfolding));
}

void SkipHints() {
  // The answers are ignored: asking about each mark is what counts it as seen.
  for (int kind = 0; kind < int(std::size(Kiravo::kCoachMarks)); ++kind) {
    ShouldShowCoachMark(Kiravo::CoachMarkKind(kind));
  }
  Kiravo::EndImageNavigationHint();
}

}  // namespace

QImage EditTest::QuarteredPicture(QSize size) {
  constexpr QRgb kQuarters[2][2] = {{0xA03828, 0x409038}, {0x3048A0, 0xA89838}};
  QImage picture(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      // Adds 0 to 39 equally to the three channels; column 300 of 1200 adds 10. The brightest
      // channel is 168, so the sum stays below 256 and does not carry into the next channel.
      const QRgb shade = 0x010101 * (40 * x / size.width());
      row[x] = 0xFF000000 | (kQuarters[2 * y / size.height()][2 * x / size.width()] + shade);
    }
  }
  return picture;
}

QString EditTest::WritePicture(const QString& name, const QImage& picture) const {
  const QString path = WriteFile(name, {});
  EXPECT_TRUE(picture.save(path, nullptr, 95));
  return path;
}

QString EditTest::WriteFile(const QString& name, const QByteArray& contents) const {
  EXPECT_TRUE(Kiravo::WriteFileAtomically(ScratchPath(name), contents));
  return ScratchPath(name);
}

void EditTest::Open(const QString& path) {
  SkipFirstRun();
  if (!fWantsHints) SkipHints();
  Start({path});
  Find("picture");
  WaitUntilIdle();
  ASSERT_TRUE(ViewModel().HasPicture());
}

void EditTest::Pick(const QString& path) {
  // The answer is laid ready before the click, since the picker takes it when it opens.
  fDesktop.pickedFiles.push_back(path);
  Click("Open a photo");
}

void EditTest::WaitUntilIdle() {
  // An answer of the engine may lead to another question.
  for (int round = 0; round < 3; ++round) {
    // Both conditions are needed, as work may be queued before any activity is reported. A failed
    // assertion leaves this function but not the calling test.
    ASSERT_TRUE(
        WaitUntil([] { return !ViewModel().Status()->ImageActivityInProgress() && ViewModel().Queue().IsIdle(); }));
    QCoreApplication::processEvents();
  }
  Settle();
}

void EditTest::WaitUntilFolded() {
  ASSERT_TRUE(WaitUntil([] { return !IsUnfolding(*Window().contentItem()); }));
}

void EditTest::Choose(const QString& name) {
  // A click during unfolding could miss, because the elements are still moving.
  WaitUntilIdle();
  WaitUntilFolded();
  Click(name);
  WaitUntilIdle();
}

void EditTest::Slide(const QString& slider, double fraction, int moves) {
  // The handle is gripped where it stands, but kept off the very ends of the track: at position 0
  // the drag starts at 0.04.
  const double position = Find(slider).property("position").toDouble();
  Drag(PointIn(slider, {std::clamp(position, 0.04, 0.96), 0.5}), PointIn(slider, {fraction, 0.5}), moves);
  WaitUntilIdle();
}

void EditTest::DragBy(const QString& name, QPoint shift) {
  Drag(PointIn(name), PointIn(name) + shift);
  WaitUntilIdle();
}

QRectF EditTest::PictureRect() {
  const QQuickItem& picture = Find("picture");
  return picture.mapRectToScene(picture.boundingRect());
}

QColor EditTest::ScreenColor(QPointF fraction) {
  const QRectF rect = PictureRect();
  const QPointF point = rect.topLeft() + QPointF(rect.width() * fraction.x(), rect.height() * fraction.y());
  // The grabbed image is in device pixels: at a ratio of 2, the point 300 is read at pixel 600.
  return Window().grabWindow().pixelColor((point * Window().effectiveDevicePixelRatio()).toPoint());
}

testing::AssertionResult EditTest::ComesToShow(QPointF fraction, QColor color) {
  if (WaitUntil([&] { return Distance(ScreenColor(fraction), color) <= kColorTolerance; })) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "shows " << qPrintable(ScreenColor(fraction).name()) << ", not "
                                     << qPrintable(color.name());
}

testing::AssertionResult EditTest::ComesToDiffer(QPointF fraction, QColor color) {
  if (WaitUntil([&] { return Distance(ScreenColor(fraction), color) > kColorTolerance; })) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "still shows " << qPrintable(color.name());
}

testing::AssertionResult EditTest::ComesToMatch(const QImage& picture) {
  // Coarse enough to overlook resampling, guide lines and a passing notice.
  constexpr QSize kGrid(24, 24);
  // 48 of the 576 cells may differ.
  constexpr int kMostStrayCells = 24 * 24 / 12;
  const auto coarse = [&](const QImage& image) {
    return image.scaled(kGrid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  };
  if (picture.isNull()) return testing::AssertionFailure() << "there is no picture";
  const QImage wanted = coarse(picture);
  // Kept outside the lambda, so that the failure message can tell of the last attempt.
  QRect rect;
  int strayCells = 0;
  const auto matches = [&] {
    rect = PictureRect().toRect();
    const QImage shown = coarse(Window().grabWindow().copy(rect));
    strayCells = 0;
    for (int y = 0; y < kGrid.height(); ++y) {
      for (int x = 0; x < kGrid.width(); ++x) {
        strayCells += Distance(shown.pixelColor(x, y), wanted.pixelColor(x, y)) > 2 * kColorTolerance;
      }
    }
    // The grid ignores proportions, so the shape is checked here. Scaled to fit, the picture is
    // never larger than the rectangle: 3:2 in 600 by 400 gives 0, a square gives -200 and fails.
    const QSize misfit = picture.size().scaled(rect.size(), Qt::KeepAspectRatio) - rect.size();
    return strayCells <= kMostStrayCells && misfit.width() + misfit.height() > -5;
  };
  if (WaitUntil(matches)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << strayCells << " cells differ; " << rect.width() << 'x' << rect.height()
                                     << " is shown for " << picture.width() << 'x' << picture.height();
}

QImage EditTest::SaveAndRead() {
  const QString path = ScratchPath("saved/picture.jpg");
  // Without this, a save that fails would go unnoticed, as the file of an earlier save would be
  // read.
  QFile::remove(path);
  fDesktop.pickedFiles << path;
  Choose("Save");
  return QImage(path);
}

void EditTest::Screenshots(const QString& name) {
  if (!qEnvironmentVariableIsSet("KIRAVO_SCREENSHOTS")) return;
  const QSize size = Window().size();
  for (const QSize shot : {QSize(900, 600), QSize(1920, 1080)}) {
    Resize(shot.width(), shot.height());
    Screenshot(QString("%1_%2").arg(name).arg(shot.width()));
  }
  Resize(size.width(), size.height());
}

}  // namespace test
