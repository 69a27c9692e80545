#pragma once

#include "edit/bridge/image_edit_service.h"

namespace Kiravo {

/// What the page shows of the engine's state. It is read with every render, so that drawing never waits for the engine.
struct EditSnapshot {
  /// Cropped and upright.
  QSizeF imageSize;
  KvoImageOrientation orientation = KvoImageOrientation::FQImageOrientationNormal;
  CropValues crop;
  int constraintIndex = 0;

  bool canUndo = false;
  bool canRedo = false;
  bool isAutoFixOn = false;
  bool isRadialBlurInverted = false;

  static EditSnapshot Read(IImageEditService& engine) {
    return {.imageSize = engine.GetImageSize(),
            .orientation = engine.GetTotalOrientation(),
            .crop = engine.GetCropValues(),
            .constraintIndex = engine.GetSelectedConstraintIndex(),
            .canUndo = engine.CanUndo(),
            .canRedo = engine.CanRedo(),
            .isAutoFixOn = engine.IsAutoFixOn(),
            .isRadialBlurInverted = engine.GetLocalCorrectionMaskFlag()};
  }
};

}  // namespace Kiravo
