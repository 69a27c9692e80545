#pragma once

#include "kernels/detail/sharpen.h"

struct zv_params;

/// The sharpening sliders within their ranges, and which of them is visualised.
struct zv_sharpen_settings {
  explicit zv_sharpen_settings(const zv_params& params);

  double fAmount;  ///< 0..1.5.
  double fRadius;  ///< 0.5..3 pixels.
  double fDetail;  ///< 0..1, like the masking.
  double fMasking;
  SharpenMode fMode;
};
