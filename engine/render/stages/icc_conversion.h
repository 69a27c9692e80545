#pragma once

// Stages that convert with ICC profiles. A profile that cannot be used, or is not of the stated model, raises
// kErrorBadFormat and appends nothing.

#include <cstdint>
#include <span>

#include "color/rendering_intent.h"
#include "color/services.h"

class dng_vector;
class zv_output_color_space;
class zv_pipe;
class zv_pipe_stage;

/// One side of a conversion.
struct zv_profile_side {
  zv_color_model fModel = zv_color_model::kRGB;
  /// Empty for the model's default: gamma 2.2, sRGB, Lab D50, a press profile, flat XYZ.
  std::span<const uint8_t> fProfile = {};
  /// A `zv_output_color_space::Code`. The transform is kept for later pipes when both sides have one.
  uint32_t fCode = 0;
};

struct zv_icc_options {
  RenderingIntent fIntent = RenderingIntent::kRelative;
  bool fBlackPointCompensation = true;
  /// Samples are full scale minus the value. CMYK planes hold amounts of ink unless this is set.
  bool fSrcInverted = false;
  bool fDstInverted = false;
  /// Float samples outside 0..1 are carried through.
  bool fOverRange = false;
  /// A plane of transparency follows the colour planes and is kept.
  bool fExtraPlane = false;
};

void AppendProfileToProfileStage(zv_pipe& pipe, const zv_profile_side& src, const zv_profile_side& dst,
                                 const zv_icc_options& options = {});

void AppendSpaceToSpaceStage(zv_pipe& pipe, const zv_output_color_space& src, const zv_output_color_space& dst,
                             const zv_icc_options& options = {});

/// For a picture's embedded profile. Raises kErrorProgram for a space without a profile.
void AppendProfileToSpaceStage(zv_pipe& pipe, zv_color_model model, std::span<const uint8_t> profile,
                               const dng_color_space& dst, const zv_icc_options& options = {});

/// What one of the stages above makes of a colour; any other stage leaves it as it is.
dng_vector MapColorThroughStage(const zv_pipe_stage& stage, const dng_vector& color);
