#pragma once

#include "negative/sensor/mosaic_info.h"
#include "stages/demosaic/layout.h"

/// Hands the patterns that it knows to the engine's own interpolators, and the others to the general ones.
/// The negative must be a `zv_negative`, and the images `zv_image`s.
class zv_mosaic_info final : public dng_mosaic_info {
 public:
  void PostParse(dng_host& host, dng_negative& negative) override;

  void InterpolateGeneric(dng_host& host, dng_negative& negative, const dng_image& src, dng_image& dst,
                          uint32_t srcPlane) const override;
  void Interpolate(dng_host& host, dng_negative& negative, const dng_image& src, dng_image& dst, dng_point downScale,
                   uint32_t srcPlane, std::span<dng_matrix> scaleTransforms = {}) const override;

  bool IsNativeLayout() const;
  bool MosaicCapability(dng_host&) const override { return IsNativeLayout(); }

 private:
  struct Request;

  bool HasOwnInterpolator(dng_point downScale) const;

  // Each takes one difference from the canonical form out of the request, and passes it to the next.
  void InterpolateOriented(const Request& request, const dng_image& src, dng_image& dst) const;
  void InterpolatePhased(const Request& request, const dng_image& src, dng_image& dst) const;
  void InterpolateMapped(const Request& request, const dng_image& src, dng_image& dst) const;
  void InterpolateKind(const Request& request, const dng_image& src, dng_image& dst) const;

  void InterpolateStaggered(const Request& request, const dng_image& src, dng_image& dst) const;
  void AverageBlocks(const Request& request, const dng_image& src, dng_image& dst) const;

  zv_mosaic_layout fLayout;
  double fNoiseScale = 1;  ///< Relative to a typical camera at its base speed.
  dng_vector fWhiteNeutral;
};
