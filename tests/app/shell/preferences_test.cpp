/*
 * Tests the preferences panel: the quality and size of saved pictures, the switch for usage data,
 * the ways to close the panel and its fit in small windows. Changes are made on the controls and
 * checked through SavePreferences, or made there and checked on the controls. A restart between
 * the two shows that a value was stored and not just kept by the panel. The last test replaces the
 * settings file itself and expects the defaults.
 */
#include "platform/files.h"
#include "services/save_preferences.h"
#include "shell/shell_test.h"

namespace test {
namespace {

using namespace Kiravo;

class PreferencesTest : public ShellTest {
 protected:
  PreferencesTest() {
    SkipFirstRun();
    SetApplicationSettingsForKey("privacy_dialog_seen", 1);
  }

  // The panel is opened by a fresh start, so it can show only what was stored.
  void RestartAndOpen() {
    Restart();
    OpenMenuEntry("Preferences");
  }

  static bool IsChecked(const QString& button) { return Find(button).property("checked").toBool(); }
};

TEST_F(PreferencesTest, QualityFollowsLevelsAndSliderAndSurvivesARestart) {
  RestartAndOpen();
  Screenshots("preferences");
  // The default quality is 85, which falls into the level "Very high".
  EXPECT_TRUE(IsChecked("Very high") && Shows("85%"));
  EXPECT_FALSE(Shows("Send usage data") || Shows("servicePanel"));

  Click("High");
  EXPECT_EQ(SavePreferences::JpegQuality(), 67);
  EXPECT_TRUE(Shows("Quality : High"));
  EXPECT_EQ(fDesktop.actions.last(), "JpegQuality: OptionSelected: 67");

  // The drag starts where the handle stands at 67 and ends in the middle, at 50. That still counts
  // as "High"; one key press further down gives 49 and "Medium", so the levels meet at 50.
  Drag(PointIn("Quality", {0.67, 0.5}), PointIn("Quality"));
  EXPECT_TRUE(IsChecked("High") && Shows("50%"));
  Press(Qt::Key_Left);
  EXPECT_TRUE(IsChecked("Medium"));

  QLocale::setDefault(QLocale("cs_CZ"));
  RestartAndOpen();
  EXPECT_EQ(SavePreferences::JpegQuality(), 49);
  // Czech puts a space before the percent sign, so the text has to follow the locale.
  EXPECT_TRUE(IsChecked("Medium") && Shows("49 %"));
}

TEST_F(PreferencesTest, TheCustomSizeCountsOnlyWhileItIsChosen) {
  RestartAndOpen();
  EXPECT_TRUE(IsChecked("Original"));
  // The slider may be moved while "Original" is chosen, but this must not change the size that is
  // used.
  Drag(PointIn("Custom size", {0.24, 0.5}), PointIn("Custom size"));
  EXPECT_EQ(SavePreferences::Size(), SavePreferences::kOriginalSize);

  Click("1366 px");
  EXPECT_EQ(SavePreferences::Size(), 1366);
  Click("Custom");
  // The position from the earlier drag was kept and takes effect now. The middle stands for 2000,
  // not for the 4100 halfway between 200 and 8000, so the scale is not even.
  EXPECT_EQ(SavePreferences::Size(), 2000);
  // Both drags end outside the slider, a tenth of its width beyond either end, and must stop at
  // the limits.
  for (const auto& [end, size] : {std::pair(1.1, 8000), {-0.1, 200}}) {
    Drag(PointIn("Custom size"), PointIn("Custom size", {end, 0.5}));
    EXPECT_EQ(SavePreferences::Size(), size);
  }

  // 1400 is none of the preset sizes, so the panel must show it as a custom one.
  SavePreferences::SetSize(1400);
  RestartAndOpen();
  EXPECT_TRUE(IsChecked("Custom") && Shows("1400 pixels"));
  EXPECT_EQ(SavePreferences::Size(), 1400);
}

TEST_F(PreferencesTest, ShowsWhatAnotherPageChangedMeanwhile) {
  Start();
  // The values change behind the back of a main page that already exists, so the panel may not
  // rely on what was read at the start.
  SavePreferences::SetJpegQuality(100);
  SavePreferences::SetSize(800);
  VisitEditPage();
  OpenMenuEntry("Preferences");
  EXPECT_TRUE(IsChecked("Maximum") && IsChecked("800 px"));
}

TEST_F(PreferencesTest, SwitchingTrackingOffSilencesEveryLaterStart) {
  ConfigureServices();
  RestartAndOpen();
  Screenshots("preferences_configured");
  EXPECT_TRUE(IsChecked("Send usage data"));
  Click("Send usage data");
  // Switching off is itself still reported, as the last action.
  EXPECT_EQ(fDesktop.actions.last(), "Preferences: Tracking OFF");

  fDesktop.actions.clear();
  // A start with a picture, a start with a link, a click on a notification and opening the panel
  // must all stay silent, even with an experiment's variant waiting.
  fDesktop.variants["prod_kvow_show_text_with_icons_in_tool_qSlot"] = "show_text_with_icon_in_tool_enabled";
  Restart({"/pictures/lake.jpg"});
  Restart({"sibling://hello"});
  Application().OnToastActivated("default");
  OpenMenuEntry("Preferences");
  EXPECT_EQ(fDesktop.actions, QStringList());

  Click("Send usage data");
  EXPECT_EQ(fDesktop.actions, QStringList("Preferences: Tracking ON"));
}

TEST_F(PreferencesTest, EveryKindOfBackClosesThePanel) {
  Start();
  const std::function<void()> waysBack[] = {
      [] { Click("Back"); },
      [] { Press(Qt::Key_Escape); },
      [] { Press(Qt::ALT | Qt::Key_Left); },
      [] { Click(QPoint(20, 300), Qt::BackButton); },
  };
  for (const auto& goBack : waysBack) {
    OpenMenuEntry("Preferences");
    EXPECT_TRUE(Shows("JPEG quality") && Window().IsBackButtonVisible());
    goBack();
    EXPECT_FALSE(Shows("JPEG quality") || Window().IsBackButtonVisible());
  }
}

TEST_F(PreferencesTest, ScrollsOnlyInASmallWindowAndFitsInAnyOther) {
  ConfigureServices();
  RestartAndOpen();
  // At 955 by 785 everything just fits. One pixel less in either direction allows scrolling.
  for (const auto& [size, scrolls] : {std::pair(QSize(954, 785), true), {{955, 784}, true}, {{955, 785}, false}}) {
    Resize(size.width(), size.height());
    EXPECT_EQ(Find("preferencesScroller").property("scrollingAllowed").toBool(), scrolls);
  }
  // The point is the lower left corner of the last link, which must lie inside the window at the
  // size where scrolling is off.
  EXPECT_LT(PointIn("Learn more", {0, 1}).y(), 785);

  Resize(900, 600);
  Wheel(QPoint(450, 120), -10);
  EXPECT_TRUE(WaitUntil([] { return PointIn("Learn more", {0, 1}).y() < 600; }));
}

TEST_F(PreferencesTest, ADamagedSettingsFileGivesTheDefaults) {
  // The cases are JSON that breaks off, a list in place of an object, values of the wrong type or
  // out of range, and a number far too large for an integer.
  const char* const kDamagedFiles[] = {
      R"({"AppInstance": "2", "USER_PREFERRED_JPEG_QU)",
      "[1, 2]",
      R"({"AppInstance": 7, "Is_New_User": {}, "QuilletEnabled": "no", "USER_PREFERRED_SIZE_LOCAL_SETTINGS_KEY": -9,
          "USER_PREFERRED_JPEG_QUALITY_LOCAL_SETTINGS_KEY": 4000})",
      R"({"AppInstance": "many", "USER_PREFERRED_JPEG_QUALITY_LOCAL_SETTINGS_KEY": 1e30})",
  };
  for (const char* contents : kDamagedFiles) {
    // The application is ended before its file is replaced, so that the next start has to read the
    // new contents.
    Quit();
    ASSERT_TRUE(WriteFileAtomically(LocalSettings::FilePath(), contents));
    Start();
    EXPECT_TRUE(Shows("Find your look")) << contents;
    EXPECT_EQ(SavePreferences::JpegQuality(), 85);
    EXPECT_EQ(SavePreferences::Size(), SavePreferences::kOriginalSize);
  }
}

}  // namespace
}  // namespace test
