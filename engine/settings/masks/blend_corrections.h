#pragma once

#include "foundation/core/orientation.h"
#include "settings/geometry/crop_params.h"

class zv_local_corrections;

/// The frame that a look's gradient and radial masks are relative to: the crop, as it is shown.
struct zv_correction_frame {
  zv_crop_params fCrop;  ///< The whole picture when it is not valid.
  dng_orientation fOrientation;
  double fAspect = 1;
  bool fInvert = false;  ///< Maps from the picture into the frame instead.
};

/// Appends those corrections of the source's specified lists that act. Gradient and radial ones are mapped from the
/// frame into the picture, scaled by `amount` and lose their range masks; painted ones are taken as they are.
void BlendLocalCorrections(zv_local_corrections& destination, const zv_local_corrections& source, double amount,
                           const zv_correction_frame& frame);
