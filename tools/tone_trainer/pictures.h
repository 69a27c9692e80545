#pragma once

// Photographs rendered with tone settings, and how far two renders lie apart.

#include <string>

#include "foundation/host/engine_host.h"
#include "plan.h"
#include "support/byte_picture.h"
#include "support/renders.h"

namespace tone_trainer {

test::BytePicture ToBytes(const test::Pixels& pixels);

/// The size of the settings' picture with its long side made `side`.
dng_point FitSize(const zv_negative& negative, const zv_params& params, int32_t side);

/// The photograph at analysis size, as the unspoiled picture that every spoiling starts from.
test::BytePicture LoadBase(const std::string& path);

/// The picture with the tone controls set, at the long side of the spoiled pictures.
test::Pixels RenderWith(const zv_negative& negative, const std::array<int32_t, 8>& tones);

std::array<int32_t, 8> ControlsOf(const zv_adjust_params& adjust);

std::array<double, 3> ToLab(double r, double g, double b);

double MeanDistance(const test::Pixels& a, const test::Pixels& b);

/// The trained renderer opened on a picture as auto fix opens it; the negative must outlive it.
struct Analysis {
  zv_host fHost;
  zv_params fParams;
  RendererFotokern fRenderer{"fotokern"};

  explicit Analysis(const zv_negative& negative) : fParams(test::SettingsFor(negative)) {
    negative.ResolveWhiteBalance(fHost, fParams.fAdjust);
    if (fRenderer.Analyze(&negative, &fParams.fAdjust, fParams.fCrop, 1) != 0)
      throw std::runtime_error("a spoiled picture could not be analysed");
  }
};

}  // namespace tone_trainer
