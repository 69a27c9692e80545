#pragma once

#include <array>

#include "xaml/user_control.h"

namespace Kiravo {

/// Chooses the JPEG quality of saved pictures, by five named levels or in percent. Every change is stored at once.
class JpegQualityPage : public Kiravo::UserControl {
  Q_OBJECT

 public:
  JpegQualityPage();

 private:
  ConnectionTable Connections();

  void ConfigureJpegSettings();
  void BGRadioButton_Checked(RadioButton button);
  void JpegQualitySliderValueChanged();

  void ShowQuality(int percent);
  void UpdatePercentText();
  void SelectQualityLevel(int level);

  TextBlock fHeading;
  TextBlock fPercentText;
  Slider fSlider;
  std::array<RadioButton, 5> fLevelButtons;
};

struct JpegQualityPageByMarkup {
  KIRAVO_MARKUP_CONTROL(JpegQualityPage);
};

}  // namespace Kiravo
