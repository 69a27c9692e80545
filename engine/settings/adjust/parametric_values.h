#pragma once

/// The sliders of the parametric tone curve.
struct zv_parametric_values {
  // The four regions, -100..100.
  double fShadows = 0;
  double fDarks = 0;
  double fLights = 0;
  double fHighlights = 0;

  // Where they meet, 0..100.
  double fShadowSplit = 25;
  double fMidtoneSplit = 50;
  double fHighlightSplit = 75;

  /// The splits alone do nothing.
  bool HasEffect() const { return fShadows != 0 || fDarks != 0 || fLights != 0 || fHighlights != 0; }

  bool operator==(const zv_parametric_values&) const = default;
};
