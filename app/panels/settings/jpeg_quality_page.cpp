/*
 * Keeps a slider, a percent text, a heading and five radio buttons in step with one stored JPEG
 * quality. Loading, a click on a level and a move of the slider each arrive at a percent and pass
 * it to ShowQuality, which updates the controls. The two user actions then store the percent,
 * while loading only reads it. Buttons and named levels are matched by tag, so the tags in the
 * markup have to equal those in kNamedQualities.
 */
#include "panels/settings/jpeg_quality_page.h"

#include "panels/settings/connection_ids.h"
#include "services/analytics.h"
#include "services/app_utility.h"
#include "services/localized_strings.h"
#include "services/save_preferences.h"

namespace Kiravo {
namespace {

struct NamedQuality {
  const char* tag;
  int percent;
  /// The first of the engine's levels that go by this name.
  int lowestLevel;
  const char* textKey;
};

// SelectQualityLevel takes the first row whose lowest level is reached, so the rows run from the
// highest level down and the last one starts at 0. Level 7, for example, passes over 12 and 10 and
// stops at 6, which is High.
constexpr NamedQuality kNamedQualities[] = {
    {"Maximum", 100, 12, "JPEG_MAXIMUM_QUALITY"}, {"VeryHigh", 85, 10, "JPEG_VERYHIGH_QUALITY"},
    {"High", 67, 6, "JPEG_HIGH_QUALITY"},         {"Medium", 42, 4, "JPEG_MEDIUM_QUALITY"},
    {"Low", 25, 0, "JPEG_LOW_QUALITY"},
};

int PercentForTag(const QString& tag) {
  for (const NamedQuality& quality : kNamedQualities) {
    if (tag == quality.tag) return quality.percent;
  }
  // A tag outside the table gives the default quality instead of failing.
  return SavePreferences::kDefaultJpegQuality;
}

}  // namespace

JpegQualityPage::JpegQualityPage() {
  InitializeComponent("panels/settings/jpeg_quality_page.qml", Connections());
  connect(this, &UserControl::Loaded, this, &JpegQualityPage::ConfigureJpegSettings);
}

ConnectionTable JpegQualityPage::Connections() {
  // `clicked` and `moved` come only from the user, so the page can set its own controls freely.
  ConnectionTable table = {
      Store(JpegQualityConnection::Heading, fHeading),
      Store(JpegQualityConnection::Percent, fPercentText),
      Store(JpegQualityConnection::Slider, fSlider).On("moved", &JpegQualityPage::JpegQualitySliderValueChanged),
  };
  // The ids run without a gap from Maximum, 5, to Low, 9, so the five buttons of the array take
  // them in that order.
  for (int id = JpegQualityConnection::Maximum; RadioButton & button : fLevelButtons) {
    table.push_back(Store(id++, button).On("clicked", &JpegQualityPage::BGRadioButton_Checked));
  }
  return table;
}

void JpegQualityPage::ConfigureJpegSettings() { ShowQuality(SavePreferences::JpegQuality()); }

void JpegQualityPage::BGRadioButton_Checked(RadioButton button) {
  const int percent = PercentForTag(button.Tag());
  ShowQuality(percent);
  TrackAction("JpegQuality", "OptionSelected: " + QString::number(percent));
  SavePreferences::SetJpegQuality(percent);
}

void JpegQualityPage::JpegQualitySliderValueChanged() {
  // Only whole percents are shown and stored: a slider at 66.6 becomes 67, and ShowQuality moves
  // it there.
  const int percent = qRound(fSlider.Value());
  ShowQuality(percent);
  SavePreferences::SetJpegQuality(percent);
}

void JpegQualityPage::ShowQuality(int percent) {
  // The slider is set first, since UpdatePercentText reads the number back from it.
  fSlider.SetValue(percent);
  UpdatePercentText();
  SelectQualityLevel(SavePreferences::JpegQualityLevel(percent));
}

void JpegQualityPage::UpdatePercentText() {
  // Czech puts a space before the sign: "85 %" there, "85%" for other locales.
  fPercentText.SetText(QString::number(fSlider.Value()) + (AppUtility::GetServerLocale() == "cs_CZ" ? " %" : "%"));
}

void JpegQualityPage::SelectQualityLevel(int level) {
  const NamedQuality& quality =
      *std::ranges::find_if(kNamedQualities, [level](const NamedQuality& named) { return level >= named.lowestLevel; });
  for (const RadioButton& button : fLevelButtons) {
    if (button.Tag() == quality.tag) button.SetChecked(true);
  }
  fHeading.SetText(GetResourceString("JPEG_QUALITY_TEXT") + " : " + GetResourceString(quality.textKey));
}

}  // namespace Kiravo
