#pragma once

#include <array>
#include <cstdint>

#include "foundation/core/rect.h"
#include "foundation/math/matrix.h"

struct zv_adjust_params;

/// A new seed for each call, from a sequence that starts differently in each process. Never 0.
uint32_t NextGrainSeed();

enum class GrainKind : int32_t {
  kNoiseTables,  ///< Drawn from the noise tables.
  kOverlay,      ///< Laid over the picture from a grain image.
};

/// The level that grain is rendered at.
struct zv_grain_level {
  dng_rect fArea;
  dng_matrix fTransform;
  double fPixelScale = 1;
};

/// What the grain stages need of the settings.
struct zv_grain_params {
  /// Grain fades in over the darkest twentieth of the tones and out over the lightest: slope and offset of each ramp.
  static constexpr std::array<float, 4> kFade = {20, 0, -20, 20};

  /// `originalSize` is the picture's original default final size.
  zv_grain_params(const zv_adjust_params& adjust, dng_point originalSize, GrainKind kind, const zv_grain_level& level);

  GrainKind fKind;
  zv_grain_level fLevel;
  uint32_t fSeed;

  // The three sliders, 0..1.
  double fAmount;
  double fSize;
  double fFrequency;

  // In pixels of the original size.
  double fRadius1;
  double fRadius2;
  double fRadius3;

  double fStrength;  ///< The sigma with which coarse grain softens the picture under it.
};
