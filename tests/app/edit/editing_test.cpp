/*
 * Tests editing from the user's side over the running engine: sliders, undo, comparing, automatic
 * settings, looks, frames, category headers and zoom. Each test starts with a freshly written
 * picture open, acts through named elements, and then checks the screen, the engine's own values
 * or files on disk. kSpot and Unedited belong together: one is a place on the screen, the other
 * the colour that the untouched picture has there. Engine values use other scales than the
 * sliders, so expected numbers often differ from those shown.
 */
#include <QtTest/qtestmouse.h>
#include <QFileInfo>
#include <QPainter>

#include <array>
#include <ranges>
#include <semaphore>

#include "edit/edit_test.h"
#include "edit/lists/lists_state.h"
#include "platform/package.h"

namespace test {
namespace {

using namespace Kiravo;
using namespace Velmora::FQManagerUtils;

// The middle of the red quarter. On the 1200 by 800 picture it is pixel (300, 200), which Unedited
// reads as (170, 66, 50).
constexpr QPointF kSpot(0.25, 0.25);

class EditingTest : public EditTest {
 protected:
  void SetUp() override {
    fPath = WritePicture("quarters.png");
    Open(fPath);
  }

  static QColor Unedited() { return QuarteredPicture().pixelColor(300, 200); }
  static double Adjustment(KvoEditType id) { return ViewModel().Engine().GetAdjustmentValue(id); }
  static bool IsSelected(const QString& item) { return Find(item + " thumbnail").property("selected").toBool(); }

  /// Waits for an edit to show, and gives the colour that it leads to.
  static QColor EditedColor() {
    EXPECT_TRUE(ComesToDiffer(kSpot, Unedited()));
    return ScreenColor(kSpot);
  }

  // Returns when the page is idle, whether the look was saved or refused, so the caller has to
  // check the outcome.
  static void SaveLookAs(const QString& name) {
    Choose("Save your edits as a look");
    Find("Name your look");
    Type(name);
    Screenshots("name_look");
    Press(Qt::Key_Return);
    WaitUntilIdle();
  }

  QString fPath;
};

TEST_F(EditingTest, AFastDragIsOneUndoStepAndEndsOnItsLastValueThoughTheEngineIsBusy) {
  Choose("Adjust");
  Screenshots("adjust");
  const QPoint middle = PointIn("firstSlider");
  const QPoint end = PointIn("firstSlider", {1, 0.5});

  // The drag could not finish if the interface waited for the engine.
  std::binary_semaphore release(0);
  // This job occupies the engine's queue until it is released, so the whole drag takes place while
  // no value can be applied.
  ViewModel().Queue().Post([&release](IImageEditService&) { release.acquire(); });
  Drag(middle, end, 200);
  EXPECT_TRUE(Shows("100"));
  release.release();
  WaitUntilIdle();
  // The engine counts exposure in fifths of a slider unit, so 100 on the slider is 500 here. The
  // intermediate values of the drag must not be what remains.
  EXPECT_EQ(Adjustment(KvoExposure), 500);

  Slide("firstSlider", 0.35, 200);
  EXPECT_EQ(Adjustment(KvoExposure), 5 * ViewModel().Lists()->FirstSlider()->Value());
  EXPECT_TRUE(WaitUntil([] { return ScreenColor(kSpot).red() < Unedited().red() - 20; }));
  const QColor darker = ScreenColor(kSpot);

  // Both drags were made with the same slider and form one step, so a single Undo leads back to 0
  // and leaves nothing more to undo.
  Choose("Undo");
  EXPECT_TRUE(ComesToShow(kSpot, Unedited()));
  EXPECT_EQ(Find("firstSlider").property("value"), 0);
  EXPECT_FALSE(Find("Undo").isEnabled());
  Choose("Redo");
  EXPECT_TRUE(ComesToShow(kSpot, darker));
  EXPECT_FALSE(Find("Redo").isEnabled());
}

TEST_F(EditingTest, TheSlidersValueShowsTheWholeUnitsThatItHasReached) {
  Choose("Adjust");
  SliderState& slider = *ViewModel().Lists()->FirstSlider();
  // The text is cut towards zero, not rounded: 12.7 and -12.7 show 12 and -12, and -0.5 shows 0
  // without a minus sign.
  for (const auto& [value, text] : {std::pair(12.7, "12"), {-12.7, "-12"}, {-0.5, "0"}, {99.99, "99"}}) {
    slider.SetValue(value);
    Settle();
    EXPECT_TRUE(Shows(text)) << value;
  }
}

TEST_F(EditingTest, EachAdjustmentHasItsOwnSlidersAndItsOwnUndoStep) {
  Choose("Adjust");
  Choose("Contrast");
  // Choosing an adjustment changes nothing yet, so there must be no step to undo.
  EXPECT_FALSE(Find("Undo").isEnabled() || Shows("secondSlider"));
  Slide("firstSlider", 0);

  Choose("Effects");
  Choose("Fade");
  Slide("firstSlider", 1);
  EXPECT_TRUE(Shows("100"));
  // Fade has a scale of its own: the slider's 100 is 70 in the engine.
  EXPECT_EQ(Adjustment(KvoFade), 70);

  Choose("Split tone");
  Choose("Shadows");
  Slide("firstSlider", 0.5);
  Slide("secondSlider", 1);
  Screenshots("split_tone");
  // Half of the track is half of the colour circle. The drag ends on a whole pixel, so a few
  // degrees are allowed.
  EXPECT_NEAR(Adjustment(KvoSplitToneShadowHue), 180, 3);
  EXPECT_EQ(Adjustment(KvoSplitToneShadowSaturation), 100);

  // Hue and saturation of the shadows share one step. The first Undo takes back both, so the
  // second one already reaches Fade and leaves Contrast alone.
  Choose("Undo");
  EXPECT_EQ(Find("secondSlider").property("value"), 0);
  EXPECT_EQ(Adjustment(KvoFade), 70);
  Choose("Undo");
  EXPECT_EQ(Adjustment(KvoFade), 0);
  EXPECT_EQ(Adjustment(KvoContrast), -100);
}

TEST_F(EditingTest, CompareShowsTheOriginalAndLosesNoEdit) {
  Choose("Adjust");
  Slide("firstSlider", 0.6, 1);
  const QColor edited = EditedColor();

  // Each of these only goes back to the edited picture.
  for (const char* button : {"Compare", "Undo", "Auto fix", "Exposure thumbnail", "picture"}) {
    SCOPED_TRACE(button);
    Choose("Compare");
    EXPECT_TRUE(ComesToShow(kSpot, Unedited()));
    EXPECT_TRUE(Shows("Original") && Find("Compare").property("checked").toBool());
    Choose(button);
    // Had Undo acted on the history, the spot would still show the unedited colour; had the
    // automatic settings been applied, their button would be checked.
    EXPECT_TRUE(ComesToShow(kSpot, edited));
    EXPECT_FALSE(Find("Compare").property("checked").toBool() || Find("Auto fix").property("checked").toBool());
  }
  EXPECT_FALSE(Shows("firstSlider")) << "A click on the picture closes the tool";
}

TEST_F(EditingTest, AutoFixIsAnUndoStepAndItsButtonFollowsTheSettings) {
  const auto isOn = [] { return Find("Auto fix").property("checked").toBool(); };
  Choose("Adjust");
  Choose("Auto fix");
  EXPECT_TRUE(isOn());
  EditedColor();
  // The slider takes over the value that the engine chose, divided by five and rounded to a whole
  // unit: 37 would show as 7.
  EXPECT_EQ(Find("firstSlider").property("value").toDouble(), std::round(Adjustment(KvoExposure) / 5));

  // Moving a slider by hand departs from the automatic settings, so the button goes off; undoing
  // the move must switch it on again.
  Slide("firstSlider", 1);
  EXPECT_FALSE(isOn());
  Choose("Undo");
  EXPECT_TRUE(isOn());
  Choose("Auto fix");
  EXPECT_FALSE(isOn());
  EXPECT_TRUE(ComesToShow(kSpot, Unedited()));
}

TEST_F(EditingTest, LooksAreTriedWeakenedAndUndone) {
  Choose("Looks");
  Screenshots("looks_closed");
  Choose("Black & white");
  EXPECT_FALSE(Shows("looksSlider"));
  Choose("Faded B&W");
  // The untouched spot has a saturation of 180 out of 255, so a value below 40 shows that the
  // colour is gone.
  EXPECT_TRUE(WaitUntil([] { return ScreenColor(kSpot).saturation() < 40; }));
  const auto& looks = ViewModel().Lists()->Looks()->Items();
  // Thumbnails arrive one after another, so the screenshot waits until no item lacks its own.
  EXPECT_TRUE(WaitUntil([&] { return std::ranges::none_of(looks, &QImage::isNull, &ThumbListItemData::ItemThumb); }));
  Screenshots("looks");

  Choose("Faded B&W thumbnail");
  Slide("looksSlider", 0);
  IImageEditService& engine = ViewModel().Engine();
  // The slider's low end is 50 for the engine, so the weakest setting still leaves part of the
  // look.
  EXPECT_EQ(engine.GetLookAmount(engine.GetCurrentLookIndex()), 50);

  // Choosing the look and weakening it are one step: Undo returns to Normal with nothing left to
  // undo, and Redo must bring back the weakened amount too.
  Choose("Undo");
  EXPECT_TRUE(ComesToShow(kSpot, Unedited()));
  EXPECT_TRUE(IsSelected("Normal"));
  EXPECT_FALSE(Shows("looksSlider") || Find("Undo").isEnabled());
  Choose("Redo");
  EXPECT_TRUE(IsSelected("Faded B&W"));
  EXPECT_EQ(Find("looksSlider").property("value"), 0);
}

TEST_F(EditingTest, AnotherPictureReplacesTheListsWhileACategoryUnfolds) {
  // A section that is replaced has often asked to be laid out again after it is gone.
  WritePicture("r.png");
  Choose("Looks");
  Choose("Black & white");
  // Right and left alternate, and the even number of turns ends on the picture that the test began
  // with.
  for (int turn = 0; turn < 12; ++turn) {
    Press(turn % 2 == 0 ? Qt::Key_Right : Qt::Key_Left);
    WaitUntilIdle();
  }
  EXPECT_EQ(ViewModel().ImageName(), "quarters.png");
}

TEST_F(EditingTest, AUsersLookIsSavedListedAfterARestartAppliedAndDeleted) {
  Choose("Adjust");
  Slide("firstSlider", 0.6, 1);
  const QColor edited = EditedColor();
  Choose("Looks");
  SaveLookAs("Sunny");
  EXPECT_TRUE(IsSelected("Sunny"));
  EXPECT_TRUE(ComesToShow(kSpot, edited));

  // A name already used, the name of a built-in look, a path out of the folder and a hidden file
  // must all be refused.
  for (const char* refused : {"Sunny", "Normal", "../escape", ".hidden"}) {
    SaveLookAs(refused);
    Find("The look was not saved");
    Click("OK");
  }
  // An engine that gives no settings to keep, as it does when it has lost its picture.
  ViewModel().Queue().Post([](IImageEditService& engine) { engine.ClearForLoad(); });
  SaveLookAs("Cloudy");
  Find("The look was not saved");
  Click("OK");
  const QDir folder(Package::LocalFolder() + "/MyLooks");
  // Hidden files are listed as well, otherwise a file saved as .hidden would escape this check.
  EXPECT_THAT(folder.entryList(QDir::Files | QDir::Hidden), testing::ElementsAre("Sunny.xmp"));
  EXPECT_FALSE(folder.exists("../escape.xmp"));

  // After the restart the look can come only from its file, which proves that saving was complete.
  Quit();
  Open(fPath);
  Choose("Looks");
  EXPECT_FALSE(Shows("Delete this look"));
  Choose("My looks");
  Choose("Sunny");
  EXPECT_TRUE(ComesToShow(kSpot, edited));
  Screenshots("my_looks");

  Choose("Delete this look");
  Screenshots("delete_look");
  Choose("Cancel");
  EXPECT_TRUE(folder.exists("Sunny.xmp"));
  Choose("Delete this look");
  Choose("OK");
  EXPECT_TRUE(ComesToShow(kSpot, Unedited()));
  EXPECT_FALSE(folder.exists("Sunny.xmp") || Shows("My looks"));
  // Counts the entries that remain without the user's look. Adding or removing a built-in look
  // changes this number.
  EXPECT_EQ(ViewModel().Lists()->Looks()->Items().size(), 101);
}

TEST_F(EditingTest, EachFrameLooksOnItsThumbnailAsOnThePicture) {
  Quit();
  // The picture is square so that it has the shape of its thumbnails; ComesToMatch compares
  // proportions as well as colours.
  Open(WritePicture("square.png", QuarteredPicture({800, 800})));
  Choose("Frames");
  const std::vector<ThumbListItemData*>& frames = ViewModel().Lists()->Borders()->Items();
  ASSERT_TRUE(WaitUntil([&] {
    // The list is checked for being empty first, as none_of is true for an empty list and the wait
    // would end too early.
    return !frames.empty() && std::ranges::none_of(frames, [](auto* frame) { return frame->ItemThumb().isNull(); });
  }));
  Screenshots("frames");

  const auto framed = [](const ThumbListItemData& frame) {
    QImage thumbnail = frame.ItemThumb().convertToFormat(QImage::Format_RGB32);
    QPainter painter(&thumbnail);
    // The overlay has twice the thumbnail's pixels, and the fine ones of a texture must not alias.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(thumbnail.rect(), QImage(frame.ItemThumbOverlay().toLocalFile()));
    // The painter has to finish before the image it draws on is handed out.
    painter.end();
    return thumbnail;
  };
  // The first entry stands for no frame and has no overlay, so the loop below starts with the
  // second.
  EXPECT_TRUE(frames.front()->ItemThumbOverlay().isEmpty());
  for (const ThumbListItemData* frame : frames | std::views::drop(1)) {
    SCOPED_TRACE(qPrintable(frame->ItemName()));
    ASSERT_TRUE(QFileInfo::exists(frame->ItemThumbOverlay().toLocalFile()));
    // Both images are brought to one format, so that a difference lies in the pixels and not in
    // how they are stored.
    EXPECT_NE(framed(*frame), frame->ItemThumb().convertToFormat(QImage::Format_RGB32));
  }

  // Each group shows a picture of its own beside its name.
  QList<QImage> groupPictures;
  for (const QObject* each : ViewModel().Lists()->Borders()->Categories()) {
    const auto& category = *qobject_cast<const EditsListViewItemView*>(each);
    SCOPED_TRACE(qPrintable(category.CategoryName()));
    groupPictures << QImage(category.ThumbPath().toLocalFile());
    EXPECT_EQ(groupPictures.back().size(), QSize(80, 80));
    // The new picture is already the last in the list, so it is compared with those before it.
    EXPECT_FALSE(groupPictures.mid(0, groupPictures.size() - 1).contains(groupPictures.back()));
  }
  EXPECT_EQ(groupPictures.size(), 3);

  // The first group is open; a person closes it to reach the headers of the others.
  const struct {
    const char* group;
    const char* frame;
  } kChoices[] = {{"Basic", "Circle Black"}, {"Basic", "Vertical Strip"}, {"Basic", "Horizontal Strip"},
                  {"Edges", "Rough Edge"},   {"Edges", "Film"},           {"Frames", "Wood"},
                  {"Frames", "Modern Matte"}};
  QString open = "Basic";
  for (const auto& [group, name] : kChoices) {
    SCOPED_TRACE(qPrintable(name));
    const auto frame = std::ranges::find(frames, name, &ThumbListItemData::ItemName);
    ASSERT_NE(frame, frames.end());
    if (open != group) {
      // With the open group closed and the wanted one not yet opened, the frame's thumbnail must
      // not be showing.
      Choose(open + " category");
      EXPECT_FALSE(Shows(QString(name) + " thumbnail"));
      Choose(QString(group) + " category");
      open = group;
    }
    Choose(QString(name) + " thumbnail");
    // The thumbnail with its overlay is the expected result: what the list promises must be what
    // the engine renders.
    EXPECT_TRUE(ComesToMatch(framed(**frame)));
    EXPECT_TRUE(IsSelected(name));
  }
  Screenshots("frames_chosen");
}

/// The mean colour of an area of the picture, channel by channel.
std::array<double, 3> MeanColor(const QImage& picture, const QRect& area) {
  std::array<double, 3> sums{};
  // The bottom and right of a QRect are its last row and column, hence the inclusive bounds: 40
  // from 20 runs to 59. The area must not be empty and must lie within the picture.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      sums[0] += qRed(pixel), sums[1] += qGreen(pixel), sums[2] += qBlue(pixel);
    }
  }
  for (double& sum : sums) sum /= area.width() * area.height();
  return sums;
}

TEST_F(EditingTest, EachCategoryOfLooksAndAdjustmentsShowsAPictureOfItsOwnInItsHeader) {
  const struct {
    const char* tool;
    ThumbList* list;
    int categories;
    QString monochrome;  ///< The category whose picture has no colour.
  } kLists[] = {{"Looks", ViewModel().Lists()->Looks(), 7, "Black & white"},
                {"Adjust", ViewModel().Lists()->Adjustments(), 6, ""}};
  for (const auto& [tool, list, count, monochrome] : kLists) {
    SCOPED_TRACE(tool);
    Choose(tool);
    // The headers alone, so that all are in view.
    if (EditsListViewItemView* open = list->OpenCategory()) Choose(open->CategoryName() + " category");
    // The headers must have come to rest before the window is grabbed, as their positions are
    // looked up later and applied to that image.
    WaitUntilFolded();
    Screenshots(QString("categories_") + tool);
    const QImage window = Screenshot(QString("categories_window_") + tool);
    QList<QImage> pictures;
    for (const QObject* each : list->Categories()) {
      const auto& category = *qobject_cast<const EditsListViewItemView*>(each);
      SCOPED_TRACE(qPrintable(category.CategoryName()));
      const QImage picture(category.ThumbPath().toLocalFile());
      ASSERT_EQ(picture.size(), QSize(80, 80));
      EXPECT_FALSE(pictures.contains(picture));
      pictures << picture;
      // One number runs through the 6400 pixels, row by row: 85 is column 5 of row 1.
      const bool hasColor = std::ranges::any_of(std::views::iota(0, 80 * 80), [&](int at) {
        return QColor(picture.pixel(at % 80, at / 80)).hsvSaturation() > 40;
      });
      // Adjustments give an empty name here, which matches none of their categories, so each of
      // those pictures must have colour.
      EXPECT_EQ(hasColor, category.CategoryName() != monochrome);

      // The header shows the picture at half its size, beside the name.
      const QQuickItem& header = Find(category.CategoryName() + " category");
      // At half size the picture is 40 wide and begins after the left padding, so its centre lies
      // 20 further on.
      const QPointF centre = header.mapToScene({header.property("leftPadding").toDouble() + 20, header.height() / 2});
      const std::array<double, 3> shown = MeanColor(window, QRect(centre.toPoint() - QPoint(10, 10), QSize(20, 20)));
      // The middle 40 by 40 of the file corresponds to the 20 by 20 taken from the window, and
      // averaging evens out the scaling.
      const std::array<double, 3> drawn = MeanColor(picture, QRect(20, 20, 40, 40));
      for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(shown[c], drawn[c], 6) << c;
    }
    EXPECT_EQ(pictures.size(), count);
  }
}

TEST_F(EditingTest, TheWheelZoomsAtThePointerAndADragPans) {
  const QRectF fitted = PictureRect();
  const QPoint pointer = PointIn("picture", {0.3, 0.4});
  Wheel(pointer, 4);
  const QRectF zoomed = PictureRect();
  EXPECT_GT(zoomed.width(), 2 * fitted.width());
  // The part of the picture under the pointer must stay there while zooming, within a few pixels.
  EXPECT_LT((PointIn("picture", {0.3, 0.4}) - pointer).manhattanLength(), 4);

  Drag(pointer, pointer - QPoint(200, 0));
  EXPECT_LT(PictureRect().x(), zoomed.x() - 100);

  Choose("Zoom");
  // The panel goes two seconds after its last use, unless the pointer rests on it, as a user's does who goes on.
  QTest::mouseMove(&Window(), PointIn("zoomSlider"));
  Screenshots("zoom");
  Choose("150%");
  // The percentages count from the size at which the picture fits the view, not from its own
  // pixels.
  EXPECT_NEAR(PictureRect().width(), 1.5 * fitted.width(), 0.01);
  Slide("zoomSlider", 0);
  // The low end of the slider must also undo the panning, since position and size are both
  // compared.
  EXPECT_EQ(PictureRect(), fitted);
}

TEST_F(EditingTest, AZoomedPictureKeepsWhatIsInTheMiddleOfTheViewWhenTheWindowIsResized) {
  Choose("Zoom");
  QTest::mouseMove(&Window(), PointIn("zoomSlider"));
  Choose("200%");
  // Measures how far the picture's middle lies from the view's. At 200% without panning the two
  // coincide, which the assertion confirms before the window changes.
  const auto offMiddle = [] {
    const QQuickItem& viewer = Find("zoomViewer");
    return (PictureRect().center() - viewer.mapRectToScene(viewer.boundingRect()).center()).manhattanLength();
  };
  ASSERT_LT(offMiddle(), 2);
  // One size is small and the next large, so the picture has to be moved both when the view
  // shrinks and when it grows.
  for (const QSize size : {QSize(900, 600), QSize(1500, 1000)}) {
    Resize(size.width(), size.height());
    EXPECT_TRUE(WaitUntil([&] { return offMiddle() < 2; })) << size.width() << " wide: " << offMiddle();
  }
  Screenshots("zoomed_resized");
}

}  // namespace
}  // namespace test
