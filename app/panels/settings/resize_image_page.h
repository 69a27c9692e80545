#pragma once

#include <array>

#include "xaml/user_control.h"

namespace Kiravo {

/// Chooses the size of saved pictures: their own, a fixed one or one on a slider. Every change is stored at once.
class ResizeImagePage : public Kiravo::UserControl {
  Q_OBJECT

 public:
  ResizeImagePage();

 private:
  ConnectionTable Connections();

  void ConfigureResizeSettings();
  void BGRadioButton_Checked(RadioButton button);
  void CustomResizeSliderValueChanged();

  /// Null when no button has the tag.
  RadioButton ButtonForTag(const QString& tag) const;
  /// Puts the slider at its stored position and returns the size there.
  int ShowCustomSize();
  void UpdatePixelsText(int size);

  Slider fSlider;
  TextBlock fPixelsText;
  std::array<RadioButton, 7> fSizeButtons;
};

struct ResizeImagePageByMarkup {
  KIRAVO_MARKUP_CONTROL(ResizeImagePage);
};

}  // namespace Kiravo
