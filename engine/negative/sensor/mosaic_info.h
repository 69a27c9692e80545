#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "foundation/core/point.h"
#include "foundation/math/matrix.h"
#include "metadata/records/tag_values.h"

class dng_host;
class dng_image;
class dng_info;
class dng_negative;
class dng_stream;

/// A sensor's colour filter array, and the two general ways to demosaic it: bilinear at full size, or by averaging
/// each colour over a cell. A down-scale is the size of that cell; (1, 1) stands for full size.
class dng_mosaic_info {
 public:
  static constexpr int32_t kMaxDownScale = 64;

  virtual ~dng_mosaic_info() = default;

  virtual void Parse(dng_host& host, dng_stream& stream, const dng_info& info);
  /// Takes the sizes from a negative whose stage 2 is built.
  virtual void PostParse(dng_host& host, dng_negative& negative);

  bool IsColorFilterArray() const { return fCFAPatternSize != dng_point(); }
  std::span<const uint8_t> PlaneColors() const { return std::span(fCFAPlaneColor).first(fColorPlanes); }

  /// Makes the two greens of a Bayer pattern different colours; false for any other pattern.
  virtual bool SetFourColorBayer();

  /// Output pixels per sensor site at full size: staggered layouts double one direction.
  virtual dng_point FullScale() const;
  /// The down-scale that brings the longer side of the crop nearest to the preferred size, but not below the minimum.
  virtual dng_point DownScale(uint32_t minimumSize, uint32_t preferredSize, double cropFactor) const;
  virtual dng_point DstSize(dng_point downScale) const;

  virtual void InterpolateGeneric(dng_host& host, dng_negative& negative, const dng_image& src, dng_image& dst,
                                  uint32_t srcPlane) const;
  virtual void InterpolateFast(dng_host& host, dng_negative& negative, const dng_image& src, dng_image& dst,
                               dng_point downScale, uint32_t srcPlane) const;
  /// When down-scaling, each of the transforms becomes its plane's map from source to destination positions.
  virtual void Interpolate(dng_host& host, dng_negative& negative, const dng_image& src, dng_image& dst,
                           dng_point downScale, uint32_t srcPlane, std::span<dng_matrix> scaleTransforms = {}) const;

  /// Whether the demosaic can take values below black.
  virtual bool MosaicCapability(dng_host&) const { return false; }

  /// Whether a cell of that size holds every colour wherever it lies.
  virtual bool IsSafeDownScale(dng_point downScale) const;
  virtual bool ValidSizeDownScale(dng_point downScale, uint32_t minimumSize) const;
  /// The longer side of the default crop.
  uint32_t CroppedSizeForDownScale(dng_point downScale) const;

  dng_point fCFAPatternSize;
  CFAPattern fCFAPattern{};
  uint32_t fColorPlanes = 0;
  std::array<uint8_t, kMaxColorPlanes> fCFAPlaneColor = {kColorKeyRed, kColorKeyGreen, kColorKeyBlue, kColorKeyNone};
  uint32_t fCFALayout = kCFALayoutRectangular;
  uint32_t fBayerGreenSplit = 0;

  dng_point fSrcSize;
  dng_point fCroppedSize;
  double fAspectRatio = 1;  ///< Of one sensor site, width over height.
};
