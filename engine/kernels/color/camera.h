#pragma once

#include "kernels/color/matrix.h"

// White balance and the camera's matrix. The camera planes come sorted by multiplier, largest first; the last has the
// multiplier 1, which is not listed. Matrix columns are in the same order. The destination may be the source.

template <size_t kChannels>
struct CameraToRGB16Params {
  /// In 4.12.
  std::array<uint32_t, kChannels - 1> fWhiteBalance{};
  /// The level, 32768 or more, above which a channel counts as clipped.
  uint32_t fClip = 65535;
  /// In 1.15, at most 1.
  uint32_t fExposure = 32768;
  FixedMatrix<kChannels> fMatrix;
};

template <size_t kChannels>
struct CameraToRGB32Params {
  std::array<float, kChannels - 1> fWhiteBalance{};
  /// From 0.5 to 1.
  float fClip = 1;
  /// Above 0 and at most 1. The three-channel local kernels do not use it.
  float fExposure = 1;
  std::array<std::array<float, kChannels>, 3> fMatrix{};
};

/// How the local kernels' samples are stored: 0 as `fOffset`, 1 as 1.
struct SampleEncoding {
  float fOffset = 0;
  /// Leaves the stored results unclamped.
  bool fAllowOverrange = false;
};

/// Multipliers that vary from pixel to pixel. Where both amounts are 0, the global ones hold.
template <size_t kChannels>
struct LocalWhiteBalance {
  /// Either may be null.
  PlaneView<const float> fTemperature;
  PlaneView<const float> fTint;
  /// A table for each channel, with rows by temperature and columns by tint.
  PlaneSet<const float, kChannels> fTables;
  /// The position of the largest amount on either axis; the tables reach at least the next whole index.
  float fTableScale = 0;
};

/// Both in 4.12. Balanced channels are limited to white before they are weighted.
template <size_t kChannels>
struct CameraToGrayParams {
  std::array<uint32_t, kChannels - 1> fWhiteBalance{};
  std::array<int32_t, kChannels> fWeights{};
};

namespace portable {

/// These rebuild clipped highlights from what the channels exceed the clip level by, unless both the clip level and the
/// exposure are 1.
void ABCtoRGB16(PlaneSet<const int16_t, 3> src, PlaneSet<int16_t, 3> dst, AreaSize size,
                const CameraToRGB16Params<3>& params);
void ABCDtoRGB16(PlaneSet<const int16_t, 4> src, PlaneSet<int16_t, 3> dst, AreaSize size,
                 const CameraToRGB16Params<4>& params);
void ABCtoRGB32(PlaneSet<const float, 3> src, PlaneSet<float, 3> dst, AreaSize size,
                const CameraToRGB32Params<3>& params);
void ABCDtoRGB32(PlaneSet<const float, 4> src, PlaneSet<float, 3> dst, AreaSize size,
                 const CameraToRGB32Params<4>& params);

/// These divide the multipliers by the largest, as the tables must too, and blend the channels together toward white.
void ABCtoRGBLocal32(PlaneSet<const float, 3> src, PlaneSet<float, 3> dst, AreaSize size,
                     const CameraToRGB32Params<3>& params, SampleEncoding encoding);
void ABCtoRGBLocalTempTint32(PlaneSet<const float, 3> src, PlaneSet<float, 3> dst, AreaSize size,
                             const CameraToRGB32Params<3>& params, SampleEncoding encoding,
                             const LocalWhiteBalance<3>& local);

/// These always rebuild highlights; their tables hold the multipliers undivided.
void ABCDtoRGBLocal32(PlaneSet<const float, 4> src, PlaneSet<float, 3> dst, AreaSize size,
                      const CameraToRGB32Params<4>& params, SampleEncoding encoding);
void ABCDtoRGBLocalTempTint32(PlaneSet<const float, 4> src, PlaneSet<float, 3> dst, AreaSize size,
                              const CameraToRGB32Params<4>& params, SampleEncoding encoding,
                              const LocalWhiteBalance<4>& local);

/// These stay in the camera's colours and apply only the local multipliers' departure from the global ones; the
/// four-channel form also multiplies by the largest global one. Unless `active`, they copy.
void ABCWhiteBalanceLocalTempTint32(PlaneSet<const float, 3> src, PlaneSet<float, 3> dst, AreaSize size,
                                    std::array<float, 2> whiteBalance, SampleEncoding encoding,
                                    const LocalWhiteBalance<3>& local, bool active);
void ABCDWhiteBalanceLocalTempTint32(PlaneSet<const float, 4> src, PlaneSet<float, 4> dst, AreaSize size,
                                     std::array<float, 3> whiteBalance, SampleEncoding encoding,
                                     const LocalWhiteBalance<4>& local, bool active);

void ABCtoGray16(PlaneSet<const uint16_t, 3> src, PlaneView<uint16_t> dst, AreaSize size,
                 const CameraToGrayParams<3>& params);
void ABCDtoGray16(PlaneSet<const uint16_t, 4> src, PlaneView<uint16_t> dst, AreaSize size,
                  const CameraToGrayParams<4>& params);

}  // namespace portable

struct CameraKernels {
  KERNEL_SLOT(82, ABCtoRGB16);
  KERNEL_SLOT(83, ABCtoRGB32);
  KERNEL_SLOT(84, ABCtoRGBLocal32);
  KERNEL_SLOT(85, ABCtoRGBLocalTempTint32);
  KERNEL_SLOT(86, ABCWhiteBalanceLocalTempTint32);
  KERNEL_SLOT(87, ABCDtoRGB16);
  KERNEL_SLOT(88, ABCDtoRGB32);
  KERNEL_SLOT(89, ABCDtoRGBLocal32);
  KERNEL_SLOT(90, ABCDtoRGBLocalTempTint32);
  KERNEL_SLOT(91, ABCDWhiteBalanceLocalTempTint32);
  KERNEL_SLOT(124, ABCtoGray16);
  KERNEL_SLOT(125, ABCDtoGray16);
};

extern const CameraKernels& gCameraKernels;
