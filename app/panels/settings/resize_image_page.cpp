/*
 * Lets the user save pictures at their original size, at a fixed size or at a custom size from a
 * slider. Two values are stored: the size in SavePreferences and the slider's position in the
 * application settings, so a custom choice survives a switch to another button. Loading derives
 * the checked button from the stored size, and checking a button or moving the slider writes back.
 * SizeAt and PositionOf convert between slider positions and pixels.
 */
#include "panels/settings/resize_image_page.h"

#include "panels/settings/connection_ids.h"
#include "services/analytics.h"
#include "services/app_utility.h"
#include "services/application_settings.h"
#include "services/localized_strings.h"
#include "services/save_preferences.h"

namespace Kiravo {
namespace {

constexpr char kSliderPositionKey[] = "USER_PREFERRED_SLIDER_SIZE_LOCAL_SETTINGS_KEY";
// Position 9 stands for (9 + 1) * 200 = 2000 pixels.
constexpr int kDefaultSliderPosition = 9;
constexpr int kPixelsPerStep = 200;

// The other buttons have their size as their tag.
constexpr char kOriginalTag[] = "Original";
constexpr char kCustomTag[] = "Custom";

int SizeAt(int position) { return (position + 1) * kPixelsPerStep; }
// The reverse of SizeAt for multiples of 200: 1400 gives 6, and 6 gives 1400. The division drops
// any remainder, so 1500 gives 6 as well.
int PositionOf(int size) { return size / kPixelsPerStep - 1; }

}  // namespace

ResizeImagePage::ResizeImagePage() {
  InitializeComponent("panels/settings/resize_image_page.qml", Connections());
  connect(this, &UserControl::Loaded, this, &ResizeImagePage::ConfigureResizeSettings);
}

ConnectionTable ResizeImagePage::Connections() {
  ConnectionTable table = {
      Store(ResizeImageConnection::Slider, fSlider).On("moved", &ResizeImagePage::CustomResizeSliderValueChanged),
      Store(ResizeImageConnection::Pixels, fPixelsText),
  };
  for (int id = ResizeImageConnection::Original; RadioButton & button : fSizeButtons) {
    table.push_back(Store(id++, button).On("checkedChanged", &ResizeImagePage::BGRadioButton_Checked));
  }
  return table;
}

void ResizeImagePage::ConfigureResizeSettings() {
  const int size = SavePreferences::Size();
  RadioButton button = ButtonForTag(QString::number(size));
  // The original size is tested first because its button has a word as its tag and cannot be found
  // by number. A size that no button carries, such as 1400, belongs to Custom, and its position is
  // stored for the slider.
  if (size == SavePreferences::kOriginalSize) {
    button = ButtonForTag(kOriginalTag);
    SetApplicationSettingsForKey(kSliderPositionKey, kDefaultSliderPosition);
  } else if (!button) {
    button = ButtonForTag(kCustomTag);
    SetApplicationSettingsForKey(kSliderPositionKey, PositionOf(size));
  }
  // The position has to be stored by now, because ShowCustomSize reads it from the settings. The
  // button is checked last, since its handler may read that position too.
  ShowCustomSize();
  button.SetChecked(true);
}

void ResizeImagePage::BGRadioButton_Checked(RadioButton button) {
  // The signal also comes from the button that loses its check; only the newly checked one may
  // store a size.
  if (!button.IsChecked()) return;
  int size = SavePreferences::kOriginalSize;
  if (button.Tag() == kCustomTag) {
    size = ShowCustomSize();
  } else if (button.Tag() != kOriginalTag) {
    size = button.Tag().toInt();
  }
  TrackAction("ResizeImage", "OptionSelected: " + QString::number(size));
  SavePreferences::SetSize(size);
}

void ResizeImagePage::CustomResizeSliderValueChanged() {
  const int position = qRound(fSlider.Value());
  UpdatePixelsText(SizeAt(position));
  SetApplicationSettingsForKey(kSliderPositionKey, position);
  // The position is remembered in any case, but the size of saved pictures changes only while
  // Custom is the choice.
  if (ButtonForTag(kCustomTag).IsChecked()) SavePreferences::SetSize(SizeAt(position));
}

RadioButton ResizeImagePage::ButtonForTag(const QString& tag) const {
  const auto button = std::ranges::find(fSizeButtons, tag, &Button::Tag);
  return button != fSizeButtons.end() ? *button : RadioButton();
}

int ResizeImagePage::ShowCustomSize() {
  fSlider.SetValue(GetApplicationSettingsForKey(kSliderPositionKey, kDefaultSliderPosition));
  // Worked out from the slider after it was set, so the returned size agrees with what the slider
  // shows.
  const int size = SizeAt(qRound(fSlider.Value()));
  UpdatePixelsText(size);
  return size;
}

void ResizeImagePage::UpdatePixelsText(int size) {
  // Korean writes the unit directly after the number.
  const char* space = AppUtility::GetServerLocale() == "ko_KR" ? "" : " ";
  fPixelsText.SetText(QString::number(size) + space + GetResourceString("PixelsText"));
}

}  // namespace Kiravo
