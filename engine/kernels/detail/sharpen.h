#pragma once

#include "kernels/level_ramps.h"
#include "kernels/slot.h"

/// What capture sharpening writes: the picture, or a grey preview while a slider is held.
enum class SharpenMode { kNormal = 0, kShowRadius = 1, kShowDetail = 2, kShowAmount = 3, kShowMask = 4 };

/// Luminance for the older capture sharpening.
struct SharpenDetailPlanes {
  PlaneView<const int16_t> fSource;
  PlaneView<const int16_t> fBlurA;
  PlaneView<const int16_t> fBlurB;
  PlaneView<const int16_t> fMinimum;
  PlaneView<const int16_t> fMaximum;
  /// Read only with `fUseMask`.
  PlaneView<const int16_t> fMask;
};

struct SharpenKernelParams {
  bool fUseMask = false;
  float fMaskFloor = 0;
  float fMaskBlend = 0;
  float fClipFraction = 0;
  float fAmount = 0;
  float fEnvelopeGain = 0;
  float fContrastAmount = 0;
  float fResponseGain = 1;
  float fDetailMix = 0;
  float fToneFloor = 0;
  float fContrastShape = 0;
  float fEnvelopeFloor = 0;
  float fPreviewGain = 1;
};

/// Luminance for the newer capture sharpening.
struct DetailSharpenPlanes {
  PlaneView<const int16_t> fLuminance;
  /// Two sharpened forms of it.
  PlaneView<const int16_t> fAlternative;
  PlaneView<const int16_t> fBase;
  PlaneView<const int16_t> fWeight;
  /// The local envelope.
  PlaneView<const int16_t> fLower;
  PlaneView<const int16_t> fUpper;
};

struct DetailSharpenParams {
  /// From the base toward the alternative.
  float fMix = 0;
  /// Widens the envelope about its middle.
  float fSpread = 1;
  /// The share that is kept of what lies outside the envelope.
  float fOvershoot = 0;
  /// The first reads the darker of the old and the new luminance, the second the old one.
  LevelRamps fRamps;
  float fWeightFloor = 0;
  /// What a change of 1 is softened to.
  float fSaturation = 0.25f;
  /// Only `kShowDetail` differs from `kNormal`.
  SharpenMode fMode = SharpenMode::kNormal;
};

struct UnsharpParams {
  float fAmount = 0;
  /// Subtracted from the size of each amplified difference.
  float fThreshold = 0;
  /// The share of the change in luminance that is applied.
  float fStrength = 1;
};

/// Factors are in 8.8 fixed point; the threshold and the limit are differences of levels.
struct CoredSharpenParams {
  int32_t fAmount = 0;
  int32_t fThreshold = 0;
  /// Moves the reference from the blurred row toward the base.
  int32_t fMix = 0;
  /// Moves the base toward the detailed row where the detail is below the limit, by slope / 32 per level.
  int32_t fSmoothing = 0;
  int32_t fSmoothingLimit = 0;
  int32_t fSmoothingSlope = 0;
};

namespace portable {

/// `dst` may be the source plane.
void SharpenDetail16(const SharpenDetailPlanes& planes, PlaneView<int16_t> dst, AreaSize size,
                     const SharpenKernelParams& params, SharpenMode mode);

/// Applies a limited change of luminance to the colour planes as a common gain.
void DetailSharpen16(PlaneSet<int16_t, 3> image, const DetailSharpenPlanes& planes, AreaSize size,
                     const DetailSharpenParams& params);

/// Replace `upper` by an edge mask that grows with how far it exceeds `lower`: the first measures that in the
/// square-root encoding, the second in linear values.
void SharpenDifferenceMask16(PlaneView<const int16_t> lower, PlaneView<int16_t> upper, AreaSize size, float gain);
void SharpenMaskResponse16(PlaneView<const int16_t> lower, PlaneView<int16_t> upper, AreaSize size, float gain);

/// plane = base + amount x (detail - blurred); `detail` may be `plane` itself.
void UnsharpCombine16(PlaneView<const int16_t> base, PlaneView<const int16_t> detail, PlaneView<const int16_t> blurred,
                      PlaneView<int16_t> plane, AreaSize size, float amount);

/// The luminance of signed red and green samples, ProPhoto's blue having next to none, through the signed form of
/// `encode`: `FromLevel(encode[ToLevel(luminance)])`, a row at a time.
void SharpenLuminance16(PlaneView<const int16_t> red, PlaneView<const int16_t> green, PlaneView<int16_t> dst,
                        AreaSize size, LevelTable encode);

/// Sharpens luminance only, and writes the result over the blurred planes.
void OutputSharpenRGB16(PlaneSet<const int16_t, 3> src, PlaneSet<int16_t, 3> blurred, AreaSize size,
                        const UnsharpParams& params);

/// Overlays mid-grey plus `sharp` less `blurred`, by the amount times the ramps at the sample's own value.
void OverlayDetail16(PlaneView<int16_t> plane, PlaneView<const int16_t> sharp, PlaneView<const int16_t> blurred,
                     AreaSize size, float amount, LevelRamps ramps);

/// Adds the amplified, cored difference of `detailed` and `blurred` to `base`, damped toward black and white.
void SharpenCoredRow16(const int16_t* base, const int16_t* blurred, const int16_t* detailed, int16_t* dst,
                       uint32_t count, const CoredSharpenParams& params);

}  // namespace portable

struct SharpenKernels {
  KERNEL_SLOT(100, SharpenCoredRow16);
  KERNEL_SLOT(148, SharpenDetail16);
  KERNEL_SLOT(149, SharpenDifferenceMask16);
  KERNEL_SLOT(150, SharpenMaskResponse16);
  KERNEL_SLOT(176, OutputSharpenRGB16);
  KERNEL_SLOT(177, UnsharpCombine16);
  KERNEL_SLOT(178, DetailSharpen16);
  KERNEL_SLOT(179, OverlayDetail16);
  KERNEL_SLOT(273, SharpenLuminance16);
};

extern const SharpenKernels& gSharpenKernels;
