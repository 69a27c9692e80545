/*
 * Checks what a user meets before the main page: the slides, the privacy notice and the prompt
 * about the default application. The tests click or press through them and then look at the
 * settings that record what was seen. Restart() begins again with the stored settings, so it shows
 * whether an answer was remembered. The notice appears only when services are configured, which is
 * why some tests configure them before the start.
 */
#include "shell/shell_test.h"

namespace test {
namespace {

using namespace Kiravo;
using FirstRun = ShellTest;

constexpr char kPrivacyHeading[] = "About your usage data";
constexpr char kMakeDefaultHeading[] = "Open your photos in Kiravo";

TEST_F(FirstRun, LeadsFromTheSlidesStraightToOpeningAPicture) {
  Start();
  EXPECT_EQ(Setting("kvowFirstInstalledVersion"), Setting("kvowAppVersion"));
  EXPECT_EQ(Setting("Is_New_User"), "Yes");
  EXPECT_FALSE(Find("Previous").isEnabled());
  Screenshots("onboarding");

  // One dot a slide, all of a size, the current one darker.
  const auto expectDotsAt = [](int current) {
    // The dots are found by object name, slideDot0 to slideDot4.
    for (int slide = 0; slide < 5; ++slide) {
      const QQuickItem& dot = Find(QString("slideDot%1").arg(slide));
      EXPECT_EQ(dot.size(), QSizeF(8, 8)) << slide;
      EXPECT_EQ(dot.property("color").value<QColor>(), QColor(slide == current ? "#B1B1B1" : "#E4E4E4")) << slide;
    }
  };
  expectDotsAt(0);
  // Four steps lead from slide 0 to slide 4. "Get started" is there only on the last slide, where
  // it replaces "Next".
  for (int slide = 1; slide < 5; ++slide) {
    EXPECT_FALSE(Shows("Get started"));
    Click("Next");
    expectDotsAt(slide);
  }
  EXPECT_FALSE(Shows("Next"));
  Click("Previous");
  EXPECT_FALSE(Shows("Get started"));
  Click("Next");
  Click("Get started");
  // No service is configured, so there is no usage data to give notice of.
  EXPECT_FALSE(Shows(kPrivacyHeading));
  Screenshots("main_page");

  fDesktop.pickedFiles << "/pictures/lake.at.dawn.jpg";
  Click("Open a photo");
  // Only the last suffix is cut from the name; the other dots stay.
  EXPECT_EQ(EditPage().image, (NewImageData{"lake.at.dawn", "/pictures/lake.at.dawn.jpg"}));

  Restart();
  EXPECT_FALSE(Shows("Next"));
  // The setting counts the starts and is stored as text.
  EXPECT_EQ(Setting("AppInstance"), "2");
}

TEST_F(FirstRun, AnUpdateShowsTheSevenSlidesOfNews) {
  SkipFirstRun();
  // A stored version older than the running one makes this start an update. It is also taken as
  // the first installed version, with a fourth part added.
  SetApplicationSettingsForKey(SettingKey::kOnboardingShownVersion, "0.9.0");
  Start();
  EXPECT_EQ(Setting("kvowFirstInstalledVersion"), "0.9.0.0");
  EXPECT_TRUE(Shows("Draw the eye"));
  int presses = 0;
  // "Previous" is present on every slide, even where it is disabled, so it tells whether the
  // slides are still open. The limit of 20 ends the loop should they never close. Seven presses
  // mean seven slides, the last press closing them.
  for (; Shows("Previous") && presses < 20; ++presses) Press(Qt::Key_Return);
  EXPECT_EQ(presses, 7);
  Restart();
  EXPECT_FALSE(Shows("Next"));
}

TEST_F(FirstRun, ThePrivacyNoticeReturnsUntilItIsConfirmed) {
  ConfigureServices();
  Start();
  // Four presses move on to the last slide and the fifth leaves it.
  for (int slide = 0; slide < 5; ++slide) Press(Qt::Key_Return);
  ASSERT_TRUE(Shows(kPrivacyHeading));
  Screenshots("privacy");
  // Escape closes the notice without recording an answer, so the next start shows it again.
  Press(Qt::Key_Escape);
  EXPECT_FALSE(Shows(kPrivacyHeading));
  EXPECT_FALSE(Setting("privacy_dialog_seen").isValid());

  Restart();
  Click("Continue");
  EXPECT_EQ(Setting("privacy_dialog_seen"), 1);
  // The prompt about the default application follows the notice only in the reorder variant.
  EXPECT_FALSE(Shows(kMakeDefaultHeading));
  Restart();
  EXPECT_FALSE(Shows(kPrivacyHeading));
}

TEST_F(FirstRun, NobodyWhoOptedOutIsAskedAboutPrivacy) {
  ConfigureServices();
  SkipFirstRun();
  SetApplicationSettingsForKey(SettingKey::kTrackingEnabled, false);
  Start();
  EXPECT_FALSE(Shows(kPrivacyHeading));
  // Whoever has switched tracking off counts as having seen the notice, although it was never
  // shown.
  EXPECT_EQ(Setting("privacy_dialog_seen"), 1);
}

TEST_F(FirstRun, TheReorderVariantFollowsTheNoticeWithTheDefaultAppPrompt) {
  ConfigureServices();
  // The variant is read during the start, so it must be set before.
  fDesktop.variants["prod_kvow_new_make_kvo_app_default_iam_reorder_qSlot"] = "make_kvo_app_default_reorder_enabled";
  Start();
  for (int slide = 0; slide < 5; ++slide) Press(Qt::Key_Return);
  Click("Continue");
  Find(kMakeDefaultHeading);
  Screenshots("make_default");
  Click("Open Settings");
  EXPECT_EQ(fDesktop.defaultAppsSettingsOpened, 1);
  EXPECT_FALSE(Shows(kMakeDefaultHeading));
}

}  // namespace
}  // namespace test
