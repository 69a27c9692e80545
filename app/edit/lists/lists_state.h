#pragma once

#include "edit/lists/thumb_list.h"

namespace Kiravo {

enum class AdjustmentSlider { kFirst, kSecond };

/// A slider and its caption, in the units that the user sees.
class SliderState : public Kiravo::ObservableObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("SliderState is made by the code")

 public:
  KIRAVO_PROPERTY(QString, Label);
  KIRAVO_PROPERTY(double, Minimum);
  KIRAVO_PROPERTY(double, Maximum, 100);
  KIRAVO_PROPERTY(double, Value);
  KIRAVO_PROPERTY(bool, ShowsHues);
};

/// The three lists of thumbnails and their sliders.
class ListsState : public Kiravo::ObservableObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("ListsState is made by the code")
  Q_PROPERTY(Kiravo::ThumbList* Looks READ Looks CONSTANT)
  Q_PROPERTY(Kiravo::ThumbList* Adjustments READ Adjustments CONSTANT)
  Q_PROPERTY(Kiravo::ThumbList* Borders READ Borders CONSTANT)
  Q_PROPERTY(Kiravo::SliderState* LooksSlider READ LooksSlider CONSTANT)
  Q_PROPERTY(Kiravo::SliderState* FirstSlider READ FirstSlider CONSTANT)
  Q_PROPERTY(Kiravo::SliderState* SecondSlider READ SecondSlider CONSTANT)

 public:
  ListsState();

  ThumbList* Looks() { return &fLooks; }
  ThumbList* Adjustments() { return &fAdjustments; }
  ThumbList* Borders() { return &fBorders; }
  /// Null for a type that has no list.
  ThumbList* OfType(KvoViewPreviewType type);
  void ReleaseThumbLists();
  /// A thumbnail that the engine has drawn for the list of `type`.
  void ShowThumbnail(const QImage& thumbnail, int index, KvoViewPreviewType type);

  /// From 0 to 200; 100 is the look as it was designed.
  SliderState* LooksSlider() { return &fLooksSlider; }
  SliderState* FirstSlider() { return &fFirstSlider; }
  SliderState* SecondSlider() { return &fSecondSlider; }

  /// The looks' slider shows at the foot of their panel, and the adjustments' sliders at the foot of theirs.
  KIRAVO_PROPERTY(bool, LooksSliderShown);
  KIRAVO_PROPERTY(bool, AdjustSlidersShown);
  /// The applied look is one of the user's own.
  KIRAVO_PROPERTY(bool, IsCustomLook);
  KIRAVO_PROPERTY(bool, AdjustmentsSecondSliderEnabled);
  /// The second slider is the vignette's midpoint.
  KIRAVO_PROPERTY(bool, VignetteEnabled);

 private:
  ThumbList fLooks{KvoViewPreviewType::LOOKS};
  ThumbList fAdjustments{KvoViewPreviewType::ADJUST};
  ThumbList fBorders{KvoViewPreviewType::BORDER};
  SliderState fLooksSlider;
  SliderState fFirstSlider;
  SliderState fSecondSlider;
};

}  // namespace Kiravo
