/*
 * Tests what happens to an edited picture when it is saved, printed or shared, or when the user
 * leaves it for another. The tests work the real window by its buttons and keys, while fDesktop
 * stands in for the pickers, the printer and sharing: paths put into pickedFiles beforehand answer
 * the pickers, and its lists record what was shown or handed over. Most tests begin with
 * OpenAndEdit or PickAndEdit, which leave a turned, unsaved picture. DiskRoom makes writes fail
 * for real by limiting the size of files.
 */
#include <sys/resource.h>
#include <QDir>
#include <QStandardPaths>

#include <csignal>

#include "controls/dialogs.h"
#include "edit/edit_test.h"
#include "edit/picture_files.h"
#include "platform/desktop/printer.h"
#include "platform/desktop/tile_updater.h"
#include "platform/files.h"
#include "platform/package.h"
#include "services/application_settings.h"
#include "services/save_preferences.h"
#include "services/target_experiments.h"

namespace test {
namespace {

using namespace Kiravo;
using testing::Contains;

constexpr char kQuestion[] = "Save your edits?";

class SavingTest : public EditTest {
 protected:
  // One quarter turn is the standard edit here. It makes the upright 800 by 1200 that later size
  // checks look for, so a saved file shows by its size whether the edit went into it.
  static void StandOnItsSide() {
    for (const char* button : {"Crop", "Rotate right", "Done"}) Choose(button);
  }
  /// From outside the application, as the middle one of three pictures.
  void OpenAndEdit() {
    // The neighbours are written first, so that they are in the folder when b.jpg is opened.
    WritePicture("a.jpg");
    WritePicture("c.jpg");
    Open(WritePicture("b.jpg"));
    StandOnItsSide();
  }
  /// From the main page, so that there is a way back.
  void PickAndEdit() {
    SkipFirstRun();
    Start();
    Pick(WritePicture("b.jpg"));
    Find("picture");
    StandOnItsSide();
  }

  // Waits for the name and the picture together, as the name alone does not show that there is a
  // picture.
  static bool ComesToEdit(const QString& name) {
    return WaitUntil([&] { return ViewModel().ImageName() == name && ViewModel().HasPicture(); });
  }
  static bool ComesToMainPage() {
    return WaitUntil([] { return CurrentPageType() == kMainPageType; });
  }
  static QSize SizeOf(const QString& path) { return QImage(path).size(); }
  // A file that cannot be opened gives the same empty result as an empty one.
  static QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Hidden files are listed too, so a temporary file left behind by a failed save shows up when
  // two lists are compared.
  QStringList Entries() const { return QDir(ScratchPath({})).entryList(QDir::AllEntries | QDir::Hidden); }

  /// The question that is shown has these answers from left to right, and Save is the one that Enter gives.
  static void ExpectsAnswersFromLeftToRight(const QStringList& answers) {
    for (qsizetype i = 1; i < answers.size(); ++i) {
      EXPECT_LT(PointIn(answers[i - 1]).x(), PointIn(answers[i]).x()) << qPrintable(answers[i]);
    }
    EXPECT_TRUE(Find("Save").property("highlighted").toBool());
  }
  /// Closes the dialog that is shown as if by no button of its own.
  static void CloseQuestionUnanswered() {
    // Climbs from the question's text through its parents to the first object with an
    // answered(int) signal, and emits that signal by name, so the test needs no knowledge of the
    // dialog's type.
    for (QObject* object = &Find(kQuestion); object; object = object->parent()) {
      if (object->metaObject()->indexOfSignal("answered(int)") >= 0) {
        QMetaObject::invokeMethod(object, "answered", Q_ARG(int, kDialogDismissed));
        return;
      }
    }
    ADD_FAILURE() << "no dialog holds the question";
  }
  /// The question before another photo takes the open one's place.
  static void ExpectsCancelDontSaveAndSaveAsItsAnswers() {
    ExpectsAnswersFromLeftToRight({"Cancel", "Don't Save", "Save"});
  }
};

/// For its lifetime no file may grow beyond a size, as on a full disk.
class DiskRoom {
 public:
  // Lowers only the soft limit and keeps the hard one, as an ordinary process could not raise that
  // again. The limit holds for the whole process, so the object should live only as long as the
  // write that is to fail. With SIGXFSZ ignored, a write past the limit returns an error instead
  // of ending the process.
  explicit DiskRoom(qint64 bytes) {
    getrlimit(RLIMIT_FSIZE, &fUsual);
    // Told, not stopped.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit room = {rlim_t(bytes), fUsual.rlim_max};
    setrlimit(RLIMIT_FSIZE, &room);
  }
  ~DiskRoom() { setrlimit(RLIMIT_FSIZE, &fUsual); }
  // A copy would lift the limit when destroyed, while the first object was still meant to hold it.
  DiskRoom(const DiskRoom&) = delete;
  DiskRoom& operator=(const DiskRoom&) = delete;

 private:
  rlimit fUsual{};
};

TEST_F(SavingTest, WritesTheChosenFileAtThePreferredSizeAndThenLeavesWithoutAsking) {
  PickAndEdit();
  // Ctrl+S while the page is busy, as with an edit under way, does nothing.
  ViewModel().Status()->SetImageActivityInProgress(true);
  Press(Qt::CTRL | Qt::Key_S);
  ViewModel().Status()->SetImageActivityInProgress(false);
  WaitUntilIdle();
  // The one picker counted here is the one through which PickAndEdit opened the photo.
  EXPECT_EQ(fDesktop.pickersShown.size(), 1) << "the busy page opened the save picker";

  Choose("Save");
  // Entry 0 is the picker that opened the photo, so the save picker is entry 1.
  EXPECT_EQ(fDesktop.pickersShown.value(1).suggestedName, "b_edited.jpg");
  EXPECT_EQ(fDesktop.pickersShown.value(1).typeName, "JPEG");
  EXPECT_EQ(fDesktop.pickersShown.value(1).folderWithoutLibrary, QFileInfo(WritePicture("b.jpg")).path());

  SavePreferences::SetSize(600);
  // The old file is far larger than the new picture. If it were overwritten without being cut
  // short, its tail would keep the size near 5,000,000 bytes.
  const QString path = WriteFile("out/old.jpg", QByteArray(5'000'000, 'x'));
  fDesktop.pickedFiles << path;
  Press(Qt::CTRL | Qt::Key_S);
  WaitUntilIdle();
  // The preferred size bounds the longer side: 800 by 1200 is halved to 400 by 600.
  EXPECT_EQ(SizeOf(path), QSize(400, 600));
  EXPECT_LT(QFileInfo(path).size(), 1'000'000);
  // The save dismissed earlier must not be counted, so the entry may appear only once.
  EXPECT_THAT(fDesktop.actions, Contains("ResizeImage: ImageSaved: 600").Times(1));

  Choose("Back");
  EXPECT_TRUE(ComesToMainPage());
}

TEST_F(SavingTest, EachKindOfFileIsSavedAsTheScreenShowsIt) {
  constexpr int kStoredOnItsSide = 6;
  const QImage picture = QuarteredPicture({600, 400});
  // Four ways of storing the same picture; the JPEG's orientation makes it show upright, as 400 by
  // 600.
  for (const QString& path :
       {WriteFile("a.jpg", JpegWithOrientation(picture, kStoredOnItsSide)), WritePicture("b.png", picture),
        WriteFile("c.tif", Tiff(picture)), WriteFile("d.dng", Dng(picture))}) {
    SCOPED_TRACE(qPrintable(path));
    Quit();
    Open(path);
    Choose("Adjust");
    Slide("firstSlider", 0.6);
    for (const char* button : {"Crop", "4:3", "Rotate left"}) Choose(button);
    Slide("straightenSlider", 0.4);
    Choose("Done");
    const QImage saved = SaveAndRead();
    // A 4:3 crop turned by a quarter is 3:4, or 0.75. The tolerance leaves room for sides rounded
    // to whole pixels.
    EXPECT_NEAR(double(saved.width()) / saved.height(), 0.75, 0.01);
    EXPECT_TRUE(ComesToMatch(saved));
  }
}

TEST_F(SavingTest, AFailedSaveIsReportedAndKeepsTheEditsUnsaved) {
  PickAndEdit();
  // Not even the superuser can write here.
  fDesktop.pickedFiles << "/proc/photo.jpg";
  Choose("Back");
  Find(kQuestion);
  Press(Qt::Key_Return);
  Find("The photo could not be saved");
  Screenshot("save_failed");
  Choose("OK");

  // The question comes up again only if the failed save left the edits marked as unsaved.
  Choose("Back");
  Find(kQuestion);
  fDesktop.pickedFiles << ScratchPath("saved.jpg");
  Click("Save");
  EXPECT_TRUE(ComesToMainPage());
  EXPECT_EQ(SizeOf(ScratchPath("saved.jpg")), QSize(800, 1200));
}

TEST_F(SavingTest, AFullDiskIsReportedAndKeepsTheOriginalAndTheEarlierSave) {
  PickAndEdit();
  const QString earlier = ScratchPath("saved.jpg");
  fDesktop.pickedFiles << earlier;
  Choose("Save");
  // Taken before the disk fills up, for comparison after the failed save.
  const QByteArray original = Contents(ScratchPath("b.jpg"));
  const QByteArray saved = Contents(earlier);
  const QStringList entries = Entries();
  // A further edit, so that there is something new to save over the earlier file.
  StandOnItsSide();

  {
    // Half the earlier save is too little room for the same picture turned once more. The limit
    // ends with this block, after the failure has been reported.
    const DiskRoom full(saved.size() / 2);
    fDesktop.pickedFiles << earlier;
    Choose("Save");
    Find("The photo could not be saved");
  }
  Choose("OK");
  EXPECT_EQ(Contents(ScratchPath("b.jpg")), original);
  EXPECT_EQ(Contents(earlier), saved);
  EXPECT_EQ(Entries(), entries);
}

TEST_F(SavingTest, TheCopyOverAnEarlierSaveKeepsItWhenTheDiskIsFull) {
  const QString earlier = WriteFile("saved.jpg", QByteArray(1000, 'e'));
  const QString edited = WriteFile("edited.jpg", QByteArray(5000, 'n'));
  const QStringList entries = Entries();
  {
    // 2000 bytes lie between the two sizes, so the copy can start but not finish. Had it been
    // written straight into the earlier file, the 1000 bytes there would be lost by the time it
    // failed.
    const DiskRoom full(2000);
    EXPECT_FALSE(CopyFileContent(edited, earlier));
  }
  EXPECT_EQ(Contents(earlier), QByteArray(1000, 'e'));
  EXPECT_EQ(Entries(), entries);
  EXPECT_TRUE(CopyFileContent(edited, earlier));
  EXPECT_EQ(Contents(earlier), QByteArray(5000, 'n'));
}

TEST_F(SavingTest, ClosingTheWindowAsksOnceEvenWhileTheOriginalShows) {
  OpenAndEdit();
  Choose("Compare");
  Window().close();
  Find(kQuestion);
  // The second close comes while the question is up and must not bring another: after a single
  // Escape none may be left.
  Window().close();
  // The question before leaving puts its answers the other way round from the one before another photo.
  ExpectsAnswersFromLeftToRight({"Save", "Don't Save", "Cancel"});
  Screenshot("save_question");
  Press(Qt::Key_Escape);
  EXPECT_TRUE(WaitUntil([] { return !Shows(kQuestion); }));
  EXPECT_TRUE(Window().isVisible());

  Window().close();
  Find(kQuestion);
  CloseQuestionUnanswered();
  EXPECT_TRUE(WaitUntil([] { return !Shows(kQuestion); }));
  WaitUntilIdle();
  EXPECT_TRUE(Window().isVisible());

  Window().close();
  Click("Don't Save");
  EXPECT_TRUE(WaitUntil([] { return !Window().isVisible(); }));
}

TEST_F(SavingTest, StepsThroughTheFolderAskingAboutEditsAndStopsAtItsEnds) {
  OpenAndEdit();
  Choose("Next photo");
  Find(kQuestion);
  ExpectsCancelDontSaveAndSaveAsItsAnswers();
  Press(Qt::Key_Right);
  Choose("Cancel");
  EXPECT_EQ(ViewModel().ImageName(), "b.jpg");
  // Escape, and a question closed without an answer, cancel too.
  for (const auto& leaveUnanswered : {+[] { Press(Qt::Key_Escape); }, &CloseQuestionUnanswered}) {
    Press(Qt::Key_Right);
    Find(kQuestion);
    leaveUnanswered();
    ASSERT_TRUE(WaitUntil([] { return !Shows(kQuestion); }));
    WaitUntilIdle();
    EXPECT_EQ(ViewModel().ImageName(), "b.jpg");
  }

  // Dismissing the picker is a change of mind too.
  Press(Qt::Key_Right);
  Find(kQuestion);
  // No path is waiting in pickedFiles, so the picker is dismissed and the page stays at b.jpg with
  // its edits.
  Choose("Save");
  EXPECT_EQ(ViewModel().ImageName(), "b.jpg");

  fDesktop.pickedFiles << ScratchPath("out/b.jpg");
  Press(Qt::Key_Right);
  Find(kQuestion);
  Press(Qt::Key_Return);
  ASSERT_TRUE(ComesToEdit("c.jpg"));
  EXPECT_EQ(SizeOf(ScratchPath("out/b.jpg")), QSize(800, 1200));

  Press(Qt::Key_Right);
  Find("This is the last photo in its folder.");
  Screenshot("last_photo");
  // No question comes up on the way back, as b.jpg is opened anew and has no edits this time.
  for (const char* name : {"b.jpg", "a.jpg"}) {
    Press(Qt::Key_Left);
    ASSERT_TRUE(ComesToEdit(name));
  }
  Press(Qt::Key_Left);
  Find("This is the first photo in its folder.");
}

TEST_F(SavingTest, APictureFromOutsideReplacesTheOpenOneOnlyOnceTheUserAgrees) {
  constexpr char kOtherQuestion[] = "Save your edits before opening the other photo?";
  OpenAndEdit();
  const QString other = WritePicture("elsewhere/other.png");
  Application().Activate({other});
  Find(kOtherQuestion);
  ExpectsCancelDontSaveAndSaveAsItsAnswers();
  Choose("Cancel");
  // The display name comes without its extension, unlike ImageName.
  EXPECT_EQ(ViewModel().NavigationData().DisplayName, "b");

  fDesktop.pickedFiles << ScratchPath("out/b.jpg");
  Application().Activate({other});
  Find(kOtherQuestion);
  Click("Save");
  EXPECT_TRUE(ComesToEdit("other.png"));
  // The photo was opened from outside, without a picker, so the save picker is entry 0 here.
  EXPECT_EQ(fDesktop.pickersShown.value(0).suggestedName, "b_edited.jpg");
}

TEST_F(SavingTest, APictureFromOutsideThatComesDuringASaveThatIsCancelledIsAskedAboutAfterIt) {
  OpenAndEdit();
  // The user cancels the save dialog, and the picture comes while it is up.
  ViewModel().SavePictureCommand.Execute();
  // Makes sure that the save is still under way when the picture arrives; otherwise the test would
  // only repeat the plain case.
  ASSERT_TRUE(ViewModel().IsSaving());
  Await(Application().OnFileActivated(WritePicture("elsewhere/other.png"), App::Neighbours::kNone));
  Find("Save your edits before opening the other photo?");
  Choose("Don't Save");
  EXPECT_TRUE(ComesToEdit("other.png"));
}

TEST_F(SavingTest, APictureFromOutsideThatComesWhileTheQuestionIsUpOpensOnceItIsAnswered) {
  constexpr char kOtherQuestion[] = "Save your edits before opening the other photo?";
  OpenAndEdit();
  const QString other = WritePicture("elsewhere/other.png");
  // Right raises the question about moving on to c.jpg, and the other photo is handed in before it
  // is answered. Handing it in does not wait for the answer, or Await would not return here.
  const auto answerWhileHandedIn = [&](const char* answer) {
    Press(Qt::Key_Right);
    Find(kQuestion);
    Await(Application().OnFileActivated(other, App::Neighbours::kNone));
    Choose(answer);
  };
  // Cancelled, the question leaves the edited photo, and the one handed in is asked about in turn; so does a save
  // whose dialog is dismissed.
  for (const char* answer : {"Cancel", "Save"}) {
    SCOPED_TRACE(answer);
    answerWhileHandedIn(answer);
    Find(kOtherQuestion);
    Choose("Cancel");
    EXPECT_EQ(ViewModel().ImageName(), "b.jpg");
  }
  // Answered, it leads to the photo handed in rather than to the next of the folder.
  answerWhileHandedIn("Don't Save");
  EXPECT_TRUE(ComesToEdit("other.png"));
  EXPECT_FALSE(Shows(kOtherQuestion));
}

TEST_F(SavingTest, TheSixthSaveInvitesToTheBetaAndPushesTheFirstOffTheTile) {
  struct Tile : TileUpdater {
    bool IsAvailable() const override { return true; }
    // Clearing empties the list, so at the end it holds only what was queued since the last Clear,
    // not the total of all six saves.
    void Clear() override { notifications.clear(); }
    void Enqueue(const QString& xml) override { notifications << xml; }
    QStringList notifications;
  };
  ServiceLocator::Default().Register<TileUpdater, Tile>();
  Configure("betaSignUpAddress", "https://beta.invalid/");
  Open(WritePicture("a.jpg"));
  SetApplicationSettingsForKey(TargetExperiments::kBetaInvitationKey, kYes);
  for (int save = 1; save <= 6; ++save) {
    // Checked before each save, the sixth included, so the invitation cannot come early.
    EXPECT_FALSE(ViewModel().Account()->BetaUserIAMVisibility());
    fDesktop.pickedFiles << ScratchPath("out/it's.jpg");
    Choose("Save");
  }
  EXPECT_TRUE(ViewModel().Account()->BetaUserIAMVisibility());
  Screenshot("beta_invitation");

  const QDir folder(Package::LocalFolder() + "/LiveTiles");
  EXPECT_EQ(folder.entryList(QDir::Files).size(), 5);
  // The same name is saved six times, and the copies in the folder are told apart by numbers up to
  // (6). Five are kept, so the first, which has no number, is the one to go.
  EXPECT_FALSE(folder.exists("it's.jpg"));
  EXPECT_EQ(SizeOf(folder.filePath("it's (6).jpg")).width(), 1024);
  const QStringList& notifications = static_cast<Tile&>(Service<TileUpdater>()).notifications;
  ASSERT_EQ(notifications.size(), 5);
  // The path stands in single quotes in the XML, so the apostrophe of the name has to be escaped
  // or it would end the value.
  EXPECT_TRUE(notifications.last().contains("/it&apos;s (6).jpg'"));
}

TEST_F(SavingTest, PrintsTheEditedPictureWhichStillCountsAsUnsaved) {
  PickAndEdit();
  fDesktop.printToPdf = ScratchPath("print.pdf");
  // Printing starts while the original shows, yet the print must hold the edited picture: 800 by
  // 1200, not 1200 by 800.
  Choose("Compare");
  Press(Qt::CTRL | Qt::Key_P);
  ASSERT_TRUE(WaitUntil([&] { return fDesktop.actions.contains("Print: PrintingSuccess"); }));
  EXPECT_TRUE(ComesToMatch(fDesktop.printed.value(0)));
  QFile pdf(fDesktop.printToPdf);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.readAll().contains("/Width 800\n/Height 1200"));
  // The picture written for the printer must be gone once printing is over.
  EXPECT_FALSE(QFile::exists(Package::LocalFolder() + "/KvoImage.jpg"));

  Choose("Back");
  Find(kQuestion);
}

TEST_F(SavingTest, APrintToAFileIsOfferedUnderThePhotosNameAndNeverOverAnEarlierOne) {
  Open(WritePicture("lake.jpg"));
  const QString home = QDir::homePath();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  ASSERT_FALSE(QDir(documents).exists());
  // The print dialog comes up once the picture has been rendered for it, which the page's idleness does not cover.
  const auto print = [this] {
    // Counts the offers before the key is pressed, so that the wait ends with a new offer and not
    // an earlier one.
    const qsizetype offered = fDesktop.printFilesOffered.size();
    Press(Qt::CTRL | Qt::Key_P);
    EXPECT_TRUE(WaitUntil([&] { return fDesktop.printFilesOffered.size() > offered; }));
    WaitUntilIdle();
    return fDesktop.printFilesOffered.value(fDesktop.printFilesOffered.size() - 1);
  };
  // Without a documents folder the home folder is offered; once the folder exists, it is
  // preferred.
  EXPECT_EQ(print(), home + "/lake.pdf");
  QDir().mkpath(documents);
  EXPECT_EQ(print(), documents + "/lake.pdf");
  // Opening for writing creates an empty file, which is enough to take the name. With lake.pdf and
  // lake (2).pdf taken, the next free one is lake (3).pdf.
  QFile(documents + "/lake.pdf").open(QIODevice::WriteOnly);
  QFile(documents + "/lake (2).pdf").open(QIODevice::WriteOnly);
  EXPECT_EQ(print(), documents + "/lake (3).pdf");
  EXPECT_EQ(fDesktop.printFilesOffered.size(), 3);
}

TEST_F(SavingTest, NothingIsPrintedOrSharedWhenThePictureCannotBeWritten) {
  Open(WritePicture("a.jpg"));
  // A folder with something in it stands where the picture for the printer would be written, and
  // below a plain file stands where the folder for sharing would be, so both writes fail.
  QDir().mkpath(Package::LocalFolder() + "/KvoImage.jpg/in the way");
  QFile(Package::LocalFolder() + "/Share").open(QIODevice::WriteOnly);
  fDesktop.printToPdf = ScratchPath("print.pdf");
  Choose("Print");
  Find("The photo could not be printed");
  Screenshot("print_failed");
  Choose("OK");
  Choose("Share");
  Find("The photo could not be shared");
  Screenshot("share_failed");
  EXPECT_TRUE(fDesktop.printed.isEmpty() && fDesktop.sharedFiles.isEmpty());
}

TEST_F(SavingTest, SharesAFreshCopyEachTime) {
  OpenAndEdit();
  Choose("Share");
  fDesktop.shareOutcome = ShareOutcome::kCopiedToClipboard;
  Choose("Share");
  Find("The photo is on the clipboard, ready to paste.");
  ASSERT_EQ(fDesktop.sharedFiles.size(), 2);
  // The second share must not reuse the path of the first.
  EXPECT_NE(fDesktop.sharedFiles[0], fDesktop.sharedFiles[1]);
  EXPECT_TRUE(ComesToMatch(QImage(fDesktop.sharedFiles[1])));
}

TEST(PrintPageLayoutTest, KeepsTheWiderMarginOnBothSidesAndNeverEnlarges) {
  const PrintPageLayout layout({1000, 800}, QRectF(QPointF(24, 10), QPointF(952, 790)));
  // The picture is halved to 904 by 452 and centred on the page: (1000 - 904) / 2 = 48 and (800 -
  // 452) / 2 = 174.
  EXPECT_EQ(layout.PlacePicture({1808, 904}), QRectF(48, 174, 904, 452));
  // This one would fit at a larger scale but keeps its size, centred at (1000 - 200) / 2 = 400 and
  // (800 - 100) / 2 = 350.
  EXPECT_EQ(layout.PlacePicture({200, 100}), QRectF(400, 350, 200, 100));
}

}  // namespace
}  // namespace test
