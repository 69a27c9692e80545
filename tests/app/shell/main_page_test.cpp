/*
 * Tests the main page: its picker and camera, the settings menu with the About panel, and the
 * prompts that appear on a return from the edit page. The fake desktop plays the system's part: a
 * test queues the files to be picked, and afterwards reads the pickers shown, the addresses
 * launched and the actions reported. Entries and prompts that depend on a service stay hidden
 * until it has an address. The prompts keep their counts in the settings, so some tests write a
 * count to bring a prompt close.
 */
#include <QUrlQuery>

#include "controls/dialogs.h"
#include "controls/web_view.h"
#include "services/new_image_data.h"
#include "shell/camera.h"
#include "shell/shell_test.h"

namespace test {
namespace {

using namespace Kiravo;
using testing::Contains;
using testing::IsSupersetOf;

class MainPageTest : public ShellTest {
 protected:
  // The slides and the privacy notice are both marked as seen, since either would cover the page
  // and take the key presses.
  MainPageTest() {
    SkipFirstRun();
    SetApplicationSettingsForKey("privacy_dialog_seen", 1);
  }

  /// Makes `count` returns to the main page, and lists those after which the prompt was there.
  static QList<int> ReturnsThatShow(const QString& heading, int count) {
    QList<int> returns;
    // Visits are numbered from 1. After each one Escape is pressed until "Settings" is enabled
    // again, which closes whatever prompt came up, also one with another heading, so that the next
    // visit starts from a free page.
    for (int visit = 1; visit <= count; ++visit) {
      VisitEditPage();
      if (Shows(heading)) returns << visit;
      while (!Find("Settings").isEnabled()) Press(Qt::Key_Escape);
    }
    return returns;
  }

  // An empty build version means that no build has asked yet. With three returns already counted,
  // the visit made here is the fourth, and that one brings the prompt.
  static void ShowRatingPrompt() {
    SetApplicationSettingsForKey("Rate_The_App_Last_Build_Version", "");
    SetApplicationSettingsForKey("Rate_The_App_Session_Count", 3);
    VisitEditPage();
  }
};

TEST_F(MainPageTest, OpensOnePickerAtATimeAndReportsThePicture) {
  const QString path = ScratchPath("shore.PNG");
  // The size is uneven so that width and height cannot be confused in the report. The format is
  // named when saving, and the upper-case suffix checks that case does not matter.
  QImage picture(30, 20, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  picture.save(path, "png");
  Start();

  QQuickItem& tile = Find("Open a photo");
  // Both signals are sent before the event loop runs again, so the second arrives while the first
  // pick is under way and must be ignored.
  QMetaObject::invokeMethod(&tile, "clicked");
  QMetaObject::invokeMethod(&tile, "clicked");
  Settle();
  ASSERT_EQ(fDesktop.pickersShown.size(), 1);
  EXPECT_EQ(fDesktop.pickersShown[0].extensions, SupportedFileTypes());
  // No file was queued, so the picker came back empty, as when the user cancels it. The pick that
  // follows proves that the tile can be used again.
  EXPECT_EQ(CurrentPageType(), kMainPageType);

  fDesktop.pickedFiles << path;
  Click("Open a photo");
  EXPECT_EQ(EditPage().image, (NewImageData{"shore", path}));
  EXPECT_EQ(Setting("selectedImageDisplayName"), "shore");
  // Type and size are reported some time after the picture has opened.
  ASSERT_TRUE(WaitUntil([&] { return fDesktop.actions.contains("ImageFileType: image/png"); }));
  EXPECT_THAT(fDesktop.actions, IsSupersetOf({"SelectImage: GalleryOption", "ImageSizeOpened: 30x20"}));
}

TEST_F(MainPageTest, APictureWhoseSizeCannotBeReadStillOpensAndFreesThePicker) {
  Start();
  // The second round is the real check: it works only if the first, whose file could not be read,
  // has released the picker.
  for (int pick = 1; pick <= 2; ++pick) {
    fDesktop.pickedFiles << "/nowhere/lost.jpg";
    Click("Open a photo");
    EXPECT_EQ(EditPage().image.File, "/nowhere/lost.jpg");
    Window().Content()->GoBack();
    Settle();
  }
  EXPECT_EQ(fDesktop.pickersShown.size(), 2);
  // The type can be told from the name even though the file does not exist, the size cannot.
  // Waiting for both type reports first keeps the check for a missing size from running too early.
  ASSERT_TRUE(WaitUntil([&] { return fDesktop.actions.count("ImageFileType: image/jpeg") == 2; }));
  EXPECT_FALSE(fDesktop.actions.join('\n').contains("ImageSizeOpened"));
}

TEST_F(MainPageTest, TheKeyboardReachesTheCameraButNothingUnderAPanel) {
  Start();
  OpenMenuEntry("About Kiravo");
  // "Close" keeps the focus through every Tab, so the page beneath the panel is out of the
  // keyboard's reach.
  for (int press = 0; press < 4; ++press) {
    Press(Qt::Key_Tab);
    EXPECT_TRUE(Find("Close").hasActiveFocus());
  }
  Press(Qt::Key_Return);

  fDesktop.pickedFiles << "/captures/photo.jpg";
  // Three Tabs at most must reach the camera tile. Stopping as soon as it has the focus leaves its
  // exact place in the order open.
  for (int press = 0; press < 3 && !Find("Take a photo").hasActiveFocus(); ++press) Press(Qt::Key_Tab);
  Screenshot("keyboard_focus");
  Press(Qt::Key_Space);
  EXPECT_EQ(EditPage().image.File, "/captures/photo.jpg");
  Settle();
  EXPECT_THAT(fDesktop.actions, Contains("SelectImage: CameraOption"));
}

TEST_F(MainPageTest, SaysSoWhenThereIsNoCamera) {
  // Device nodes are listed only with QDir::System. With a real camera the message would not
  // appear, so the test is skipped.
  if (!QDir("/dev", "video*", QDir::NoSort, QDir::System).isEmpty(QDir::System)) GTEST_SKIP() << "There is a camera";
  Start();
  const std::unique_ptr<Camera> camera = Camera::CreateDefault();
  // The task is kept and awaited only after the click on "OK". Awaiting it here would block on an
  // answer that the test itself has to give.
  Task<std::optional<QString>> photo = camera->CapturePhoto();
  Find("No camera found");
  Screenshot("no_camera");
  Click("OK");
  EXPECT_FALSE(Await(std::move(photo)));

  TolerateWarnings();  // The multimedia libraries complain of whatever hardware they miss.
  // The viewfinder takes its turn among the dialogs, and the next waits for it.
  Task<> before = ShowInfoDialog("This photo can’t be opened", {});
  // The message box is still open, so the viewfinder has to queue behind it and appears only after
  // "OK".
  photo = ShowCameraDialog();
  Settle();
  EXPECT_FALSE(Shows("Take photo"));
  Click("OK");
  Await(std::move(before));
  // The viewfinder opens without a camera too, but its button is disabled.
  EXPECT_FALSE(Find("Take photo").isEnabled());
  Screenshot("camera");
  Task<> after = ShowInfoDialog("Another", {});
  Settle();
  EXPECT_FALSE(Shows("Another"));
  // Escape ends the viewfinder without a photo, and only then does the waiting message get its
  // turn.
  Press(Qt::Key_Escape);
  EXPECT_FALSE(Await(std::move(photo)));
  Click("OK");
  Await(std::move(after));
}

TEST_F(MainPageTest, HidesWhatNeedsAServiceUntilItIsConfigured) {
  const QStringList entries = {"Send feedback", "Try Corvane Dunmere", "Web editor"};
  Start();
  Click("Settings");
  Screenshots("menu");
  for (const QString& entry : entries) EXPECT_FALSE(Shows(entry));
  Click("About Kiravo");
  Screenshots("about");
  EXPECT_FALSE(Shows("License"));
  EXPECT_TRUE(Shows(
      "Intel Corporation, for the face and eye classifiers, Our beta testers, The Kiravo team, The Velmora engine "
      "team"));

  ConfigureServices();
  Restart();
  Click("Settings");
  Screenshot("menu_configured");
  for (const QString& entry : entries) EXPECT_TRUE(Shows(entry));
  Click("Try Corvane Dunmere");
  // The address is put together from the configured editor address and the tracking code T1.
  EXPECT_EQ(fDesktop.launched.value(0).toString(),
            "https://editor.example/?referrer=KVO_windows&code=T1&medium=app&source=kvo");
  EXPECT_THAT(fDesktop.actions, Contains("QX_banner_tapped: MainPage"));
}

TEST_F(MainPageTest, TheLegalLinksFollowTheRegion) {
  ConfigureServices();
  Start();
  // An empty folder stands for the United States, where the link about selling personal
  // information is shown. For Japan "jp/" is put in front of "legal/" and that link is absent. The
  // default locale changes while the application runs, so the panel must read the region when it
  // opens.
  for (const auto& [locale, folder] : {std::pair("en_US", ""), {"ja_JP", "jp/"}}) {
    QLocale::setDefault(QLocale(locale));
    OpenMenuEntry("About Kiravo");
    Screenshot(QString("about_") + locale);
    EXPECT_EQ(Shows("Do not sell my personal information"), *folder == '\0');
    Click("License");
    EXPECT_EQ(fDesktop.launched.last().toString(),
              QString("https://www.example/%1legal/licenses-terms.html").arg(folder));
    Click("Close");
  }
}

TEST_F(MainPageTest, FeedbackOpensAMessageWithTheDeviceReport) {
  ConfigureServices();
  Start();
  OpenMenuEntry("Send feedback");
  // The report is put together asynchronously, so the message may come after the click has
  // returned.
  ASSERT_TRUE(WaitUntil([&] { return !fDesktop.launched.isEmpty(); }));
  const QUrl mail = fDesktop.launched[0];
  EXPECT_EQ(mail.toString(QUrl::RemoveQuery), "mailto:feedback@example.org");
  EXPECT_EQ(QUrlQuery(mail).queryItemValue("subject"), "Feedback on Kiravo");
  // Full decoding turns the escaped line breaks and spaces back into characters before they are
  // matched. The application's version has three parts and the system's four; memory must not be
  // zero, while free disk space may be.
  EXPECT_THAT(QUrlQuery(mail).queryItemValue("body", QUrl::FullyDecoded).toStdString(),
              testing::MatchesRegex("\n\nApp Version: [0-9]+(\\.[0-9]+){2}\nOS Version: [0-9]+(\\.[0-9]+){3}\n"
                                    "Device Model: [^\n]*\nUser Memory: [1-9][0-9]* MB \nFree Disk Space: [0-9]+ MB\n"
                                    "App Window Size: 1360 x 820\nScreen Resolution: [0-9]+ x [0-9]+\n"
                                    "Language: en_US\nRegion:US\nProcessor Architecture: [A-Za-z0-9]+"));
}

TEST_F(MainPageTest, EachPromptComesOnceABuildAfterItsNumberOfReturns) {
  Start();
  EXPECT_EQ(ReturnsThatShow("Enjoying Kiravo?", 4), QList<int>()) << "nowhere to send a rating";
  // The four returns above count as well, so this prompt comes on the fifth return since the
  // start. It then stays away for the other six.
  EXPECT_EQ(ReturnsThatShow("Open your photos in Kiravo", 7), QList{1});

  ConfigureServices();
  fDesktop.online = false;
  // Being offline holds the rating prompt back even when its number of returns has been reached.
  EXPECT_EQ(ReturnsThatShow("Enjoying Kiravo?", 5), QList<int>());
  fDesktop.online = true;
  // The number was reached long ago, so the first return after going online shows the prompt.
  EXPECT_EQ(ReturnsThatShow("Enjoying Kiravo?", 6), QList{1});
  SetApplicationSettingsForKey("Rate_The_App_Last_Build_Version", "0.9.0");
  // Another build may ask again, but only on its fourth return: the five returns made after the
  // last prompt do not count towards this one.
  EXPECT_EQ(ReturnsThatShow("Enjoying Kiravo?", 5), QList{4});
}

TEST_F(MainPageTest, TheReorderVariantOffersTheDefaultAppEarly) {
  // The variant is written straight into the settings, as though an earlier start had stored it.
  SetApplicationSettingsForKey("KVO_TARGET_MAKE_KVO_APP_DEFAULT_LOCAL_SETTINGS_KEY",
                               "make_kvo_app_default_reorder_enabled");
  Start();
  // The prompt comes on returns 1, 2 and 5 and then no more, whereas without the variant it waits
  // for the fifth return and comes once.
  EXPECT_EQ(ReturnsThatShow("Open your photos in Kiravo", 8), (QList{1, 2, 5}));
}

TEST_F(MainPageTest, ThreeStarsLeadToFeedbackAndFourToTheStore) {
  ConfigureServices();
  Start();
  for (const auto& [stars, address] :
       {std::pair(3, "mailto:feedback@example.org"), {4, "https://store.example/review?PFN=kiravo"}}) {
    ShowRatingPrompt();
    // The click lands in the middle of the wanted star: (3 - 0.5) / 5 = 0.5 of the width for three
    // stars, 0.7 for four.
    Click(PointIn("Rating", {(stars - 0.5) / 5, 0.5}));
    Screenshots("rating");
    Click("Submit");
    ASSERT_TRUE(WaitUntil([] { return !Shows("Submit"); }));
    EXPECT_THAT(fDesktop.launched.last().toString().toStdString(), testing::StartsWith(address));
  }
  ShowRatingPrompt();
  Click("Close");
  // Closing the prompt launches nothing, so the two addresses from the loop are still the only
  // ones.
  EXPECT_EQ(fDesktop.launched.size(), 2);
  EXPECT_EQ(fDesktop.actions.last(), "Rate_The_App_Window: Cancel:Clicked");
}

TEST_F(MainPageTest, TheBetaInvitationTakesOnlyItsTwoAnswers) {
  Configure("betaSignUpAddress", "https://beta.example/join");
  Start();
  SetApplicationSettingsForKey("KVO_TARGET_SHOW_BETA_USERS_IAM_LOCAL_SETTINGS_KEY", kYes);
  // With four returns stored, the next visit is the fifth and shows nothing; the one after it is
  // the sixth and brings the invitation.
  SetApplicationSettingsForKey("Get_Beta_Users_Session_Count", 4);
  VisitEditPage();
  EXPECT_FALSE(Shows("betaInvitation"));
  VisitEditPage();
  auto& page = static_cast<WebView&>(Find("betaInvitation"));
  EXPECT_EQ(page.Source().query(), "locale=en_US");
  Screenshots("beta");

  // A message from the page that is neither of the two answers must be ignored.
  emit page.ScriptNotify("cancel");
  EXPECT_TRUE(page.isVisible());
  // A point near the lower right corner hits the answer that opens the sign-up address. The launch
  // list then has exactly one entry, so the ignored message opened nothing.
  Click(page.mapToScene({page.width() - 20, page.height() - 14}).toPoint());
  EXPECT_FALSE(page.isVisible());
  EXPECT_EQ(fDesktop.launched, QList{QUrl("https://beta.example/join")});
}

}  // namespace
}  // namespace test
