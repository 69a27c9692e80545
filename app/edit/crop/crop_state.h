#pragma once

#include <optional>

#include "edit/crop/aspect_ratios.h"
#include "edit/crop/crop_data.h"
#include "xaml/observable_property.h"
#include "xaml/user_control.h"

namespace Kiravo {

/// What the crop tool's panel and overlay show.
class CropState : public Kiravo::ObservableObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("CropState is made by the code")
  /// Maps of `index`, `AspectRatioName` and `Ratio`, which is negative for the free shape. The plain ratios come before
  /// those of particular sites.
  Q_PROPERTY(QVariantList AspectRatioList READ AspectRatioList CONSTANT)

 public:
  static QVariantList AspectRatioList();

  /// The crop box in the holder; empty while there is no `data`.
  KIRAVO_PROPERTY(QRectF, InternalBox);
  KIRAVO_PROPERTY(double, StraightenValue);
  /// The slider reaches as far to the other side.
  KIRAVO_PROPERTY(double, StraightenMaximum);
  KIRAVO_PROPERTY(int, SelectedConstraintIndex, kFreeAspectRatio);
  KIRAVO_PROPERTY(QString, CropConstraintText);
  /// The shape of the entry "Original".
  KIRAVO_PROPERTY(double, PictureRatio, 1);

  void SelectConstraint(int index);

  /// From the arrival of the whole picture until the tool closes.
  std::optional<CropData> data;
  /// The frame that is taken off during a gesture. Only the engine's queue touches it.
  int borderIndexBeforeCrop = 0;
};

}  // namespace Kiravo
