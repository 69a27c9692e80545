#include <QMimeDatabase>
#include <QProcess>
#include <QXmlStreamReader>

#include "platform/files.h"
#include "platform/single_instance.h"
#include "shell/shell_test.h"

namespace test {
namespace {

using namespace Kiravo;
using testing::Contains;

class Activation : public ShellTest {
 protected:
  // The first-run slides would otherwise cover the page that these tests look at.
  Activation() { SkipFirstRun(); }

  // The file holds a single letter and is no readable picture: only its name and folder matter to
  // these tests. The full path is returned, since that is what the expected picture data are
  // compared with.
  QString MakeFile(const QString& name) {
    const QString path = ScratchPath("pictures/" + name);
    WriteFileAtomically(path, "x");
    return path;
  }
};

// Neighbours are ordered by number and without regard to case, so IMG_2 comes before img_10, which
// a plain text comparison would turn round. The text file and the CR3 file are left out, which
// puts the opened picture at index 1 of two.
TEST_F(Activation, AFileOpensWithTheSupportedPicturesOfItsFolder) {
  const QString first = MakeFile("IMG_2.jpg");
  const QString picture = MakeFile("img_10.NEF");
  MakeFile("notes.txt");
  MakeFile("unsupported.CR3");
  Start({QUrl::fromLocalFile(picture).toString()});
  EXPECT_EQ(EditPage().image, (NewImageData{"img_10", picture, QStringList{first, picture}, 1}));
  // A picture given at the start opens as the first page, so there is nothing to go back to.
  EXPECT_FALSE(Window().Content()->CanGoBack() || Window().IsBackButtonVisible());
  EXPECT_THAT(fDesktop.actions, testing::IsSupersetOf({"application_launch", "SelectImage: OpenWith", "ImageData",
                                                       "ScreenResolution: 1360x820"}));

  // The user steps to the other picture, and then the folder changes.
  EditPage().image = NewImageData::WithNeighbours(first);
  // IMG_1 sorts before IMG_2, so the shown picture moves from index 0 to 1 although it stays the
  // same. The update comes some time after the file is written, hence the wait.
  const QString added = MakeFile("IMG_1.png");
  const NewImageData expected{"IMG_2", first, QStringList{added, first, picture}, 1};
  EXPECT_TRUE(WaitUntil([&] { return EditPage().image == expected; }));
}

// The file that was asked for is listed whatever its type: b.tif takes its place between a.jpg and
// c.png, while d.tif, of the same type, is left out.
TEST_F(Activation, AFileOfAnotherTypeOrNotThereKeepsItsPlaceAmongTheSupportedPictures) {
  const QString before = MakeFile("a.jpg");
  const QString picture = MakeFile("b.tif");
  const QString after = MakeFile("c.png");
  MakeFile("d.tif");
  const QString leaf = MakeFile("e.MOS");
  EXPECT_EQ(NewImageData::WithNeighbours(picture),
            (NewImageData{"b", picture, QStringList{before, picture, after, leaf}, 1}));
  // A name given on the command line whose file is gone steps to the pictures on each side of its name.
  const QString missing = ScratchPath("pictures/b.jpg");
  // Now b.tif is missing from the list, since it was only there as the file asked for. The absent
  // b.jpg is sorted in by its name and gets index 1.
  EXPECT_EQ(NewImageData::WithNeighbours(missing),
            (NewImageData{"b", missing, QStringList{before, missing, after, leaf}, 1}));
}

TEST_F(Activation, ALaterPictureGoesToTheEditPageThatIsShown) {
  Start();
  fDesktop.actions.clear();
  // This activation comes while the main page is shown, so the edit page goes on top of it and
  // back is possible.
  Application().Activate({MakeFile("first.jpg")});
  const StandInEditPage* page = &EditPage();
  EXPECT_TRUE(Window().Content()->CanGoBack());

  // With kNone no folder is searched, so the expected data hold just a name and a path. The page
  // must be the same object as before: a second picture replaces the first in place and does not
  // add another page.
  Await(Application().OnFileActivated("/elsewhere/second.jpg", App::Neighbours::kNone));
  EXPECT_EQ(&EditPage(), page);
  EXPECT_EQ(page->image, (NewImageData{"second", "/elsewhere/second.jpg"}));
  Settle();
  // The list was emptied after the start, so it must hold exactly one entry for each of the two
  // activations. Settling first lets a surplus report arrive and be noticed.
  EXPECT_EQ(fDesktop.actions, QStringList(2, "SelectImage: OpenWith"));
}

// Five arguments give four results, because the empty one is dropped. A colon does not by itself
// make a link of a file name, a # in a name is not cut off as a fragment, and a file address is
// decoded to its path, so %20 becomes a space.
TEST_F(Activation, ArgumentsAreToldApartAndMadeAbsolute) {
  const QString folder = QDir::currentPath();
  // Relative names are resolved against the current folder. That folder belongs to the whole
  // process, so it is put back at the end, or later tests would run in this one.
  QDir::setCurrent(QFileInfo(MakeFile("take:2.jpg")).path());
  EXPECT_EQ(App::ResolveArguments({"take:2.jpg", "../a #1.jpg", "", "file:///b%20c.jpg", "photos:edit?x=1"}),
            (QStringList{ScratchPath("pictures/take:2.jpg"), ScratchPath("a #1.jpg"), "/b c.jpg", "photos:edit?x=1"}));
  QDir::setCurrent(folder);
}

TEST_F(Activation, ThePhotosSchemeOpensTheFileOfAValidTokenOverTheMainPage) {
  Configure("photosIntegrationScheme", "org.example.photos");
  // The token contains a plus and a space to test the decoding: in the query %2B stands for the
  // plus and + for the space, so a%2Bb+c must be read as "a+b c".
  fDesktop.filesByToken["a+b c"] = "/shared/cat.jpg";
  // A link without a token, one with an unknown token and one with a foreign scheme but a valid
  // token each leave the main page in place.
  for (const char* address : {"org.example.photos:edit",
                              "org.example.photos:edit?InputToken=wrong&&=", "org.other:edit?InputToken=a%2Bb+c"}) {
    Restart({address});
    EXPECT_EQ(CurrentPageType(), kMainPageType) << address;
  }
  EXPECT_THAT(fDesktop.actions, Contains("AppLaunched: Kzd"));

  Restart({"org.example.photos:edit?InputToken=a%2Bb+c"});
  EXPECT_EQ(EditPage().image, (NewImageData{"cat", "/shared/cat.jpg"}));
  // The main page lies under the edit page here, unlike after a start with a file, so going back
  // must reach it.
  Window().Content()->GoBack();
  Find("Open a photo");
  EXPECT_EQ(CurrentPageType(), kMainPageType);
}

TEST_F(Activation, APageThatCannotBeMadeIsReported) {
  // The row names the edit page with UserType where ShellTest uses Creatable: the type is known,
  // but no instance can be made. The table is static because fTypes keeps only its address.
  static const XamlTypeTable broken = {.types = {UserType<StandInEditPage>(kEditPageType, kObjectType)},
                                       .chain = {KiravoTypes}};
  fTypes = &broken;
  ExpectWarning("Failed to load Page Kiravo.EditPage");
  Start();
  Application().Activate({MakeFile("first.jpg")});
  Find("Failed to create initial pages.");
  // Return dismisses the message, and the shell stays on the main page.
  Press(Qt::Key_Return);
  EXPECT_EQ(CurrentPageType(), kMainPageType);
}

TEST_F(Activation, ThePageDecidesWhetherTheWindowCloses) {
  Start({MakeFile("first.jpg")});
  // close() asks the page through AllowsClosing and gives way to its refusal, whereas CloseNow()
  // closes the window without regard to the answer.
  EditPage().allowsClosing = false;
  Window().close();
  EXPECT_TRUE(Window().isVisible());
  Window().CloseNow();
  EXPECT_FALSE(Window().isVisible());
}

TEST_F(Activation, ASecondStartOfTheProgramHandsItsPictureToTheFirst) {
  QStringList received;
  SingleInstance first;
  // False means that no running instance took the arguments, so this object is now the one that
  // later starts reach. Were another instance running, the rest of the test would be meaningless.
  ASSERT_FALSE(first.HandOver({}));
  QObject::connect(&first, &SingleInstance::ArgumentsReceived, [&](const QStringList& all) { received = all; });

  const QString picture = MakeFile("größe 1.jpg");
  QProcess second;
  // The second process gets a bare name that is only valid in its own working folder. The first
  // one runs elsewhere, so what it receives must already be the absolute path. The umlaut, the ß
  // and the space check that the name survives the way.
  second.setWorkingDirectory(QFileInfo(picture).path());
  second.start(QCoreApplication::applicationDirPath() + "/kiravo", QStringList("größe 1.jpg"));
  // The exit code is valid only once the process has ended, so both events are awaited.
  ASSERT_TRUE(WaitUntil([&] { return !received.isEmpty() && second.state() == QProcess::NotRunning; }));
  EXPECT_EQ(received, QStringList(picture));
  EXPECT_EQ(second.exitCode(), 0);
}

TEST(DesktopEntry, OffersTheProgramForEverySupportedTypeAndNoOther) {
  // The types that the desktop's database lacks are declared by a file of our own.
  QHash<QString, QString> ownTypes;
  QFile declarations(KIRAVO_SOURCE_FOLDER "/resources/mime/kiravo.xml");
  ASSERT_TRUE(declarations.open(QIODevice::ReadOnly));
  QString type;
  // readNextStartElement() also returns false at an end tag. Asking atEnd() as well carries the
  // loop from one mime-type element on to the next.
  for (QXmlStreamReader reader(&declarations); reader.readNextStartElement() || !reader.atEnd();) {
    if (reader.name() == u"mime-type") type = reader.attributes().value("type").toString();
    // A pattern such as *.abc loses its star and becomes .abc, the form in which
    // SupportedFileTypes() gives extensions.
    if (reader.name() == u"glob") ownTypes.insert(reader.attributes().value("pattern").toString().sliced(1), type);
    // Only the two container elements are entered. Any other element is skipped whole, together
    // with what it contains.
    if (reader.name() != u"mime-info" && reader.name() != u"mime-type") reader.skipCurrentElement();
  }
  QFile entry(KIRAVO_SOURCE_FOLDER "/resources/kiravo.desktop");
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  QStringList offered;
  for (const QString& line : QString::fromUtf8(entry.readAll()).split('\n')) {
    // Nine is the length of "MimeType=". The list may end in a semicolon, which would otherwise
    // add an empty name.
    if (line.startsWith("MimeType=")) offered = line.sliced(9).split(';', Qt::SkipEmptyParts);
  }
  // The link scheme belongs to no file extension, so it is entered by hand; without it the reverse
  // check below would reject it.
  QStringList supported = {"x-scheme-handler/kiravo"};
  for (const QString& extension : SupportedFileTypes()) {
    // Our own declaration takes precedence over the desktop's database. The invented file "a" plus
    // extension need not exist, since the database can go by the name.
    const QString name = ownTypes.value(extension, QMimeDatabase().mimeTypeForFile("a" + extension).name());
    EXPECT_THAT(offered, Contains(name)) << extension.toStdString();
    supported << name;
  }
  // The reverse direction: whatever the entry offers must belong to a supported extension or be
  // the scheme.
  for (const QString& name : offered) EXPECT_THAT(supported, Contains(name)) << name.toStdString();
}

}  // namespace
}  // namespace test
