#pragma once

// The first process version sharpens and reduces noise in luma and chroma, and only at full size.

class zv_negative;
struct zv_level_geometry;
struct zv_params;

bool LegacyNoiseReductionApplies(bool fullSize, const zv_negative& negative, const zv_params& params);
bool LegacySharpeningApplies(bool fullSize, const zv_params& params);

/// What the rank filter and the wavelet are to do.
struct zv_legacy_noise_amounts {
  double fLumaRadius = 0;
  double fChromaRadius = 0;
  double fLuma = 0;  ///< 0..1, like the chroma.
  double fChroma = 0;
  double fNoiseLevel = 1;  ///< Relative to an average camera at ISO 100.

  bool HasEffect() const { return fLuma != 0 || fChroma != 0; }
};

/// Without effect in a fast render, and wherever the old noise reduction does not apply.
zv_legacy_noise_amounts LegacyNoiseAmounts(const zv_level_geometry& level, const zv_params& params);
