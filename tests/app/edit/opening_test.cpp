/*
 * Opens photos by start arguments, activation, the picker and the arrow keys, and checks that the
 * window shows the right picture or a dialog that says why it can't. The tests write their own
 * files to a scratch folder, and colours sampled from the screen are compared with the picture
 * that was written. Opening goes on in the background, so the steps are separated by waits for the
 * page to be idle, except where overtaking is what is tested. Two tests go below the window, to
 * the mapping of points in a tilted crop and to the stamp of a file stream.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QImageReader>

#include "edit/bridge/file_stream.h"
#include "edit/edit_test.h"
#include "edit/picture_files.h"
#include "harness/http_server.h"
#include "support/files.h"
#include "support/temporary_folder.h"

namespace test {
namespace {

using namespace Kiravo;

constexpr char kErrorTitle[] = "This photo can’t be opened";

class OpeningTest : public EditTest {
 protected:
  // Hands a file to the running application. It suits files that open, since the wait asks for a
  // picture as well as the name. The page knows the bare file name, hence the comparison with the
  // end of the path.
  void Activate(const QString& path) {
    Application().Activate({path});
    ASSERT_TRUE(WaitUntil([&] { return path.endsWith(ViewModel().ImageName()) && ViewModel().HasPicture(); }));
    WaitUntilIdle();
  }

  static constexpr char kDamaged[] = "The file may be damaged, or it may not be a photo.";
  static constexpr char kNoFile[] = "It is not a file, but a folder, a pipe, a device or a socket.";

  /// Picks each file, finds what the window says of it and goes back to the main page; then a sound photo opens.
  void ExpectEachSaysWhyAndAGoodPhotoOpensAfter(std::initializer_list<std::pair<QString, QString>> cases) {
    SkipFirstRun();
    Start();
    for (const auto& [path, message] : cases) {
      SCOPED_TRACE(qPrintable(path));
      Pick(path);
      Find(kErrorTitle);
      Find(message);
      Screenshots("load_error");
      Click("OK");
      // The next round picks its file from the main page, so this one must have come back to it.
      ASSERT_TRUE(WaitUntil([] { return CurrentPageType() == kMainPageType; }));
    }
    // A failed opening must not spoil the next one, so a sound photo follows the bad files in the
    // same run.
    Pick(WriteFile("whole.jpg", JpegWithOrientation(QuarteredPicture(), 1)));
    ExpectScreenShows(QuarteredPicture());
    Choose("Back");
    EXPECT_TRUE(WaitUntil([] { return CurrentPageType() == kMainPageType; }));
    EXPECT_EQ(Window().title(), "Kiravo");
  }

  // Counts the visible modal popups by walking the tree of items from the window's content down.
  static int ShownDialogs() {
    int count = 0;
    const std::function<void(const QQuickItem&)> walk = [&](const QQuickItem& item) {
      // QQuickPopupItem is the item in which Qt Quick Controls shows a popup. Whether the popup is
      // modal is a property of the item's QObject parent, not of the item, and the parent is read
      // only once the class has matched, as other items may have none.
      count += item.isVisible() && item.inherits("QQuickPopupItem") && item.parent()->property("modal").toBool();
      for (const QQuickItem* child : item.childItems()) walk(*child);
    };
    walk(*Window().contentItem());
    return count;
  }

  static void ExpectScreenShows(const QImage& picture) {
    // With a colour of its own in each quarter, three corners are enough: every turn or mirroring
    // moves at least one of them. In a picture of 1200 by 800 the corner (0.9, 0.1) is read at
    // pixel (1080, 80).
    for (const QPointF corner : {QPointF(0.1, 0.1), QPointF(0.9, 0.1), QPointF(0.1, 0.9)}) {
      EXPECT_TRUE(ComesToShow(corner, picture.pixelColor(corner.x() * picture.width(), corner.y() * picture.height())));
    }
    // The corners would also match in a picture stretched out of shape, so the proportions are
    // compared too.
    EXPECT_NEAR(PictureRect().width() / PictureRect().height(), double(picture.width()) / picture.height(), 0.01);
  }
};

TEST_F(OpeningTest, ShowsEachKindOfFile) {
  const QImage picture = QuarteredPicture();
  Open(WritePicture("a.jpg"));
  ExpectScreenShows(picture);
  for (const QString& path : {WritePicture("b.png"), WriteFile("c.tif", Tiff(picture))}) {
    SCOPED_TRACE(qPrintable(path));
    Activate(path);
    ExpectScreenShows(picture);
  }

  // A raw file is given a tone curve, so only its hues are known.
  Activate(WriteFile("d.dng", Dng(picture)));
  // The two points are the middles of the top right and bottom left quarters: (0.75, 0.25) of 1200
  // by 800 is pixel (900, 200). Hues are in degrees, so the tolerance is 15 of 360.
  EXPECT_NEAR(ScreenColor({0.75, 0.25}).hue(), picture.pixelColor(900, 200).hue(), 15);
  EXPECT_NEAR(ScreenColor({0.25, 0.75}).hue(), picture.pixelColor(300, 600).hue(), 15);
  EXPECT_EQ(Window().title(), "d.dng – Kiravo");
}

TEST_F(OpeningTest, TurnsThePictureUpright) {
  Open(WritePicture("first.png"));
  // EXIF numbers the orientations from 1 to 8, which are the four turns, each with and without
  // mirroring.
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    const QString path =
        WriteFile(QString("%1.jpg").arg(orientation), JpegWithOrientation(QuarteredPicture(), orientation));
    Activate(path);
    // Qt's own reader applies the orientation here, so the expected picture does not come from the
    // code under test.
    QImageReader judge(path);
    judge.setAutoTransform(true);
    ExpectScreenShows(judge.read());
    // The window is 1360 by 820, with 298 pixels of its width and 48 of its height taken by
    // controls. A picture that has been turned to stand tall must fit in the rest as well.
    EXPECT_TRUE(QRectF(298, 48, 1360 - 298, 820 - 48).contains(PictureRect()));
  }
}

TEST_F(OpeningTest, FitsThePictureToTheWindowButNeverEnlargesIt) {
  Open(WritePicture("a.png"));
  Resize(900, 600);
  // The width decides here: of 900 pixels 298 go to the controls, and the remaining 602 lose a
  // margin on either side.
  EXPECT_NEAR(PictureRect().width(), 900 - 298 - 2 * kPictureMargin, 0.01);
  // The middle is that of the space below the top 48 pixels, at 324 and not at 300.
  EXPECT_NEAR(PictureRect().center().y(), (600 + 48) / 2.0, 0.5);
  Resize(1920, 1080);
  // About 1622 by 1032 pixels are free now, more than the picture's 1200 by 800, so it stays at
  // its own size.
  EXPECT_EQ(PictureRect().size(), QSizeF(1200, 800));
  // The bitmap is rendered anew after the window has grown, which takes a while; the size on
  // screen alone would not show that it had stayed small.
  EXPECT_TRUE(WaitUntil([] { return ViewModel().Picture()->EditImageBitmap().width() == 1200; }));
}

TEST_F(OpeningTest, SaysThatABadFileCannotBeOpenedAndGoesBack) {
  // The JPEG cut in half makes its decoder warn, so the warning is announced beforehand.
  ExpectWarning("premature end");
  const QByteArray jpeg = JpegWithOrientation(QuarteredPicture(), 1);
  // A named pipe that no one writes to: opening it to read would wait for ever.
  const QString pipe = ScratchPath("pipe.jpg");
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  ExpectEachSaysWhyAndAGoodPhotoOpensAfter({
      {WriteFile("text.jpg", "Not a picture"), kDamaged},
      {WriteFile("cut.jpg", jpeg.left(jpeg.size() / 2)), kDamaged},
      {ScratchPath("missing.jpg"), "The file can’t be read: No such file or directory."},
      {pipe, kNoFile},
  });
}

TEST_F(OpeningTest, SaysWhatTheSystemSaidOfWhatIsNoFileAndThatAPictureIsTooLarge) {
  const QString socketPath = ScratchPath("socket.nef");
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {.sun_family = AF_UNIX};
  // At most one byte less than the array holds is copied, and the initialiser has zeroed the rest,
  // so the path keeps its closing zero.
  QFile::encodeName(socketPath).toStdString().copy(address.sun_path, sizeof address.sun_path - 1);
  // Binding is what creates the socket's entry in the folder. No one needs to listen on it.
  ASSERT_EQ(bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const QString loop = ScratchPath("loop.jpg");
  // The link points to its own name, so following it never arrives and the system gives up with an
  // error.
  ASSERT_TRUE(QFile::link("loop.jpg", loop));
  // Larger a side than the editor opens, and than the quick look before it allows.
  ExpectWarning("exceeds the current allocation limit");
  QByteArray huge = JpegWithOrientation(QuarteredPicture(), 1);
  // The bytes FF C0 begin the JPEG's frame header. After these two come two bytes of length and
  // one of sample precision, so height and width start at offset 5, two bytes each. Both become
  // 0xFFDC, which is 65500, while the coded data stay those of the small picture. The length is
  // passed to QByteArray so that exactly four bytes are replaced.
  huge.replace(huge.indexOf("\xFF\xC0") + 5, 4, QByteArray("\xFF\xDC\xFF\xDC", 4));
  ExpectEachSaysWhyAndAGoodPhotoOpensAfter({
      {socketPath, kNoFile},
      {loop, "The file can’t be read: Too many levels of symbolic links."},
      {WriteFile("huge.jpg", huge), "It is too large for the memory of this computer."},
  });
  close(socket);
}

TEST_F(OpeningTest, BackFromAPhotoHandedInLeadsToTheMainPageThroughTheQuestionAboutEdits) {
  WritePicture("b.png");
  Open(WritePicture("a.png"));
  Choose("Adjust");
  // Without an edit the page would be left unasked, as the end of this test shows.
  Slide("firstSlider", 0.8);
  WaitUntilIdle();
  Press(Qt::ALT | Qt::Key_Left);
  Find("Save your edits?");
  Choose("Cancel");
  WaitUntilIdle();
  // Cancelling the question cancels the leaving: the photo and its page must both still be there.
  EXPECT_TRUE(ViewModel().HasPicture());
  EXPECT_EQ(CurrentPageType(), kEditPageType);

  // The mouse's back button is a second way out and has to ask the same question.
  Click(PointIn("picture"), Qt::BackButton);
  Find("Save your edits?");
  Choose("Don't Save");
  EXPECT_TRUE(WaitUntil([] { return CurrentPageType() == kMainPageType; }));
  // The page lets the photo go, which the next photo picked would otherwise show first.
  WaitUntilIdle();
  EXPECT_TRUE(ViewModel().Picture()->EditImageBitmap().isNull()) << "the page kept the photo";

  // Without edits nothing is asked.
  Quit();
  Open(ScratchPath("b.png"));
  Press(Qt::ALT | Qt::Key_Left);
  EXPECT_TRUE(WaitUntil([] { return CurrentPageType() == kMainPageType; }));
}

TEST_F(OpeningTest, SaysWhatTheEngineKnowsOfWhyAPhotoCannotBeEdited) {
  constexpr int kCompressionVC5 = 9;
  SkipFirstRun();
  Start();
  Pick(WriteFile("coded.dng", Dng(QuarteredPicture({60, 40}), kCompressionVC5)));
  // The first line is the general message and the second the reason that the engine gives.
  Find("Photos of this kind can’t be edited.\nVC-5 compression is not supported.");
  Screenshots("refused");
  Click("OK");
  ASSERT_TRUE(WaitUntil([] { return CurrentPageType() == kMainPageType; }));
}

TEST_F(OpeningTest, StepsFromANameWhoseFileIsNotThereToThePhotoThatFollowsIt) {
  // Mirrored, so that b.png can't be mistaken for c.png on the screen.
  WritePicture("b.png", QuarteredPicture().mirrored());
  WritePicture("c.png");
  SkipFirstRun();
  // No a.png is written. The name alone must give the place in the folder from which the right
  // arrow goes on to b.png.
  Start({ScratchPath("a.png")});
  Find("The file can’t be read: No such file or directory.");
  Click("OK");
  WaitUntilIdle();
  Press(Qt::Key_Right);
  ExpectScreenShows(QuarteredPicture().mirrored());
  EXPECT_EQ(ViewModel().ImageName(), "b.png");
}

TEST_F(OpeningTest, ThePhotoBeforeShowsUntilTheNextOneIsDecoded) {
  WritePicture("b.png", QuarteredPicture().mirrored());
  Open(WritePicture("a.png"));
  QList<bool> shown;
  PictureView& view = *ViewModel().Picture();
  // Notes at every change of the bitmap whether there is one, so that even a brief empty moment is
  // caught, which a look at the screen could miss.
  QObject::connect(&view, &PictureView::EditImageBitmapChanged, &view,
                   [&] { shown << !view.EditImageBitmap().isNull(); });
  Press(Qt::Key_Right);
  ExpectScreenShows(QuarteredPicture().mirrored());
  // The lambda holds the local list by reference and the view outlives this test's body, so the
  // connection is cut before the list is gone.
  QObject::disconnect(&view, &PictureView::EditImageBitmapChanged, &view, nullptr);
  // An empty list would let the next check pass without having seen a change.
  EXPECT_FALSE(shown.isEmpty());
  EXPECT_FALSE(shown.contains(false)) << "the page was empty between them";
}

TEST_F(OpeningTest, ABadFileAmongOthersDoesNotEndTheWalkThroughTheFolder) {
  // A raw file of a coding that the engine does not read.
  constexpr int kCompressionVC5 = 9;
  WriteFile("b.dng", Dng(QuarteredPicture({60, 40}), kCompressionVC5));
  WriteFile("c.jpg", "Not a picture");
  WritePicture("d.png", QuarteredPicture().mirrored());
  Open(WritePicture("a.png"));
  const auto expectPictureControls = [](bool enabled) {
    // These need a picture and go dead without one, while the settings stay within reach
    // throughout.
    for (const char* control : {"Save", "Share", "Print", "Auto fix", "Compare", "Looks", "Crop", "Adjust", "Frames"}) {
      EXPECT_EQ(Find(control).isEnabled(), enabled) << control;
    }
    EXPECT_TRUE(Find("Settings").isEnabled());
  };
  expectPictureControls(true);

  // The messages follow the order of the names: b.dng is refused for its coding, then c.jpg for
  // its contents. The arrow has to work from a page that holds no picture.
  for (const char* message : {"Photos of this kind can’t be edited.\nVC-5 compression is not supported.",
                              "The file may be damaged, or it may not be a photo."}) {
    SCOPED_TRACE(message);
    Press(Qt::Key_Right);
    Find(message);
    Click("OK");
    WaitUntilIdle();
    Screenshots("no_picture");
    expectPictureControls(false);
  }
  Press(Qt::Key_Right);
  ExpectScreenShows(QuarteredPicture().mirrored());
  expectPictureControls(true);
}

TEST_F(OpeningTest, DamagedFilesFromLaterStartsShowOneDialogAndNoHintBehindIt) {
  ExpectWarning("premature end");
  const QByteArray jpeg = JpegWithOrientation(QuarteredPicture(), 1);
  QStringList damaged;
  // Half of each file is missing, so the decoder starts and then fails.
  for (const char* name : {"b.jpg", "c.jpg", "d.jpg", "e.jpg"}) damaged << WriteFile(name, jpeg.left(jpeg.size() / 2));
  fWantsHints = true;
  Open(WritePicture("a.png"));
  Find("More photos in this folder");
  // A start lists the file's folder in the background before it hands the file to the page, which the page's idleness
  // does not cover, so each start is awaited before the page's work is.
  for (const QString& path : damaged) {
    // The page must have settled before the next file comes, so that the second to fourth failures
    // find a dialog already open.
    Await(Application().OnFileActivated(path, App::Neighbours::kOfFolder));
    WaitUntilIdle();
  }
  Find(kErrorTitle);
  Screenshots("damaged_files");
  EXPECT_EQ(ShownDialogs(), 1);
  EXPECT_FALSE(Shows("More photos in this folder"));
  Click("OK");
  WaitUntilIdle();
  // One click has to be enough, with no further dialogs waiting behind the first.
  EXPECT_EQ(ShownDialogs(), 0);
  EXPECT_FALSE(Shows("More photos in this folder"));
}

TEST_F(OpeningTest, FetchesNoProfileForAFileThatNeedsNone) {
  HttpServer profiles;
  // The address of the profiles is turned to a local server, so any attempt to fetch one would be
  // counted there.
  Configure("cameraProfilesAddress", profiles.Address());
  Open(WritePicture("a.jpg"));
  Activate(WriteFile("b.dng", Dng(QuarteredPicture())));
  EXPECT_TRUE(profiles.requests.isEmpty());
}

TEST_F(OpeningTest, OnlyTheLastOfSeveralOpensIsShown) {
  WriteFile("b.jpg", "Not a picture");
  WritePicture("c.jpg");
  // Tall and mirrored, so neither its proportions nor its corners match those of c.jpg.
  const QImage last = QuarteredPicture({400, 600}).mirrored();
  WritePicture("d.png", last);
  Open(WritePicture("a.png"));
  // The steps follow one another without a wait, so b.jpg and c.jpg are overtaken while they open.
  // The error of b.jpg must not surface after d.png has been asked for.
  for (int step = 0; step < 3; ++step) ViewModel().OpenNextImage();
  WaitUntilIdle();
  ExpectScreenShows(last);
  EXPECT_FALSE(Shows(kErrorTitle));
}

TEST_F(OpeningTest, MapsPointsBetweenAStraightenedCropAndTheWholePicture) {
  Open(WritePicture("a.png", QuarteredPicture({400, 200})));
  // A crop of 100 by 50 pixels about (200, 100), tilted by 30 degrees.
  const double cosine = std::sqrt(3.0) / 2, sine = 0.5;
  // Half the crop is 50 by 25 pixels, and this is that corner turned by 30 degrees about the
  // centre: (43.30 - 12.5, 25 + 21.65) = (30.80, 46.65).
  const QPointF corner(50 * cosine - 25 * sine, 50 * sine + 25 * cosine);
  // Two opposite turned corners give the crop, as top, left, bottom and right in fractions of the
  // picture: about 0.267, 0.423, 0.733 and 0.577, then the angle.
  ViewModel().Engine().SetCropValues(
      {(100 - corner.y()) / 200, (200 - corner.x()) / 400, (100 + corner.y()) / 200, (200 + corner.x()) / 400, 30});
  ViewModel().RenderFitToScreen(true);
  ASSERT_TRUE(WaitUntil([] { return PictureRect().size() == QSizeF(100, 50); }));

  // The middle of the right edge lies 50 pixels from the centre along the tilt, so it belongs at
  // (243.30, 125) in the whole picture.
  const QPointF rightEdge = ViewModel().Picture()->TransformToOriginalImageCoordinates({1, 0.5});
  EXPECT_NEAR(rightEdge.x() * 400, 200 + 50 * cosine, 0.01);
  EXPECT_NEAR(rightEdge.y() * 200, 100 + 50 * sine, 0.01);
  // Mapping the point back has to end where it began, so the two directions are each other's
  // inverse.
  EXPECT_LT((ViewModel().Picture()->TransformToViewCoordinates(rightEdge) - QPointF(1, 0.5)).manhattanLength(), 1e-6);
}

TEST(FileStream, GivesTheStampThatTheFileHasWhenItIsAskedAndNoneWithoutAFile) {
  const TemporaryFolder folder;
  const std::filesystem::path path = folder / "picture.jpg";
  WriteFile(path, std::string_view("abc"));
  // The stream is made before the time is changed, so a stamp remembered from the opening would be
  // found out.
  FileStream stream(QString::fromStdString(path.string()));
  // As a write after the opening would leave it.
  constexpr timespec kWritten = {.tv_sec = 1'000'000'000, .tv_nsec = 5};
  // The first entry is the access time, which UTIME_OMIT leaves alone, and the second the time of
  // modification.
  const timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT}, kWritten};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  // The system sets the time of change itself and it can't be chosen, so it is taken from stat
  // along with the device and inode. The size is that of "abc".
  EXPECT_EQ(stream.Stamp(), (Velmora::FileStamp{.Size = 3,
                                                .Seconds = kWritten.tv_sec,
                                                .Nanoseconds = kWritten.tv_nsec,
                                                .ChangeSeconds = status.st_ctim.tv_sec,
                                                .ChangeNanoseconds = status.st_ctim.tv_nsec,
                                                .Device = status.st_dev,
                                                .Inode = status.st_ino}));
  EXPECT_EQ(FileStream(QString::fromStdString((folder / "missing.jpg").string())).Stamp(), std::nullopt);
}

}  // namespace
}  // namespace test
