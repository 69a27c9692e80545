/*
 * Turns planes of camera samples into RGB, gray or rebalanced camera planes, one pixel at a time.
 * A pixel is loaded and multiplied by its channel multipliers; the RGB and gray kernels then apply
 * a matrix or weights. Templates over the channel count do the work, and the exported kernels only
 * choose one and its arguments. To rebuild highlights, HighlightExcess lowers the clipped channels
 * and reports what was cut off, a rebuilder turns that into a gain, and RestoreColor brings back
 * colour. The local kernels wrap this arithmetic in PixelCodec and may look up multipliers for
 * each pixel.
 */
#include "kernels/color/camera.h"

#include "kernels/exp2.h"
#include "kernels/support/curve.h"
#include "kernels/support/level.h"
#include "kernels/support/matrices.h"

namespace KERNEL_NAMESPACE {
namespace {

template <size_t kChannels>
using Channels = std::array<float, kChannels>;

/// How much the channels above the clip level brighten a pixel. Between two knots some number of channels can still
/// rise, and each contributes its share; the later a channel, the sooner it saturates and the fewer knots it passes.
template <typename T, size_t kChannels>
class HighlightExcess {
 public:
  using Pixel = std::array<T, kChannels>;

  /// The knots are the clip level, white, and the middle channels' balanced whites in rising order.
  HighlightExcess(const Pixel& knots, T unit, T cap) : fKnots(knots), fCap(cap) {
    // Builds a piecewise linear curve: a slope from each knot on, and the height already reached
    // there. With unit 1 and knots 0.8, 1 and 1.5 the slopes are 1/3, 1/2 and 1 and the bases 0,
    // 0.067 and 0.317. Channels at 2, 1.5 and 1 then add 0.817, 0.317 and 0.067, in all 1.2, which
    // is exactly how far the brightest lies above the clip level.
    for (size_t j = 0; j < kChannels; ++j) {
      fSlopes[j] = unit / static_cast<T>(kChannels - j);
      fBases[j] = j == 0 ? 0 : (knots[j] - knots[j - 1]) * fSlopes[j - 1] + fBases[j - 1];
    }
  }

  /// Returns the pixel's excess and lowers its channels to the clip level.
  T Clip(Pixel& pixel) const {
    T total = 0;
    Unrolled<kChannels>([&](Index k) {
      // All but the last channel stop counting at the cap, beyond which exposure would take them
      // past white anyway.
      const T value = k == kChannels - 1 ? pixel[k] : Min(pixel[k], fCap);
      T excess = 0;
      Unrolled<kChannels>([&](Index j) {
        const T onPiece = (value - fKnots[j]) * fSlopes[j] + fBases[j];
        // The knots rise, so the last one below the value decides the piece. Channel k may use
        // only the first kChannels - k pieces: the first channel uses them all, the last just the
        // piece that starts at the clip level. Both outcomes are computed and one selected, which
        // keeps the loop free of branches.
        if (j + k < Index{kChannels}) excess = value > fKnots[j] ? onPiece : excess;
      });
      total += pixel[k] > fKnots[0] ? excess : 0;
      // This must follow the test above, which needs the channel's value from before it is
      // lowered.
      pixel[k] = Min(fKnots[0], pixel[k]);
    });
    return total;
  }

 private:
  Pixel fKnots, fSlopes, fBases;
  T fCap;
};

template <typename T, size_t kCount>
bool AnyAbove(const std::array<T, kCount>& values, T limit) {
  // Starting from the limit makes the test strict: values equal to it do not count as above.
  T largest = limit;
  Unrolled<kCount>([&](Index k) { largest = Max(values[k], largest); });
  return largest > limit;
}

/// Lets each channel of a clipped pixel rise toward its unclipped value, by no more than the pixel's spread.
template <typename T>
std::array<T, 3> RestoreColor(std::array<T, 3> color, const std::array<T, 3>& unclipped, T white) {
  // The spread is taken before any channel changes. With white 1, color {0.9, 0.6, 0.5} has a
  // spread of 0.4, and unclipped values {1.2, 0.8, 0.4} turn it into {1, 0.8, 0.5}. No channel is
  // lowered, and a gray pixel, whose spread is 0, stays gray.
  const T spread = Max(color[0], color[1], color[2]) - Min(color[0], color[1], color[2]);
  Unrolled<3>([&](Index c) { color[c] = Max(Min(Min(color[c] + spread, white), unclipped[c]), color[c]); });
  return color;
}

template <size_t kChannels>
class HighlightRebuilder {
 public:
  // The cap is the value that exposure brings to exactly 1. The gain slope is chosen so that the
  // clip level times the gain equals exposure times the clip level plus the excess. Clip 0.8,
  // exposure 0.5 and an excess of 1.2 give a gain of 1.2 * 0.625 + 0.5 = 1.25, which takes 0.8 to
  // 1.
  HighlightRebuilder(const CameraToRGB32Params<kChannels>& params, bool allowNegative)
      : fParams(params),
        fExcess(Knots(params), 1, 1 / params.fExposure),
        fGainSlope(params.fExposure / params.fClip),
        fFloor(allowNegative ? -INFINITY : 0) {}

  Rgb operator()(const Channels<kChannels>& balanced) const {
    Channels<kChannels> clipped = balanced;
    const float gain = fExcess.Clip(clipped) * fGainSlope + fParams.fExposure;
    const Rgb converted = Multiply(fParams.fMatrix, clipped);
    // The matrix can push a channel past the clip level even when no input was clipped, so the
    // limit is applied again before the gain.
    const Rgb color =
        EachChannel(converted, [&](float v) { return Min(Max(fFloor, Min(fParams.fClip, v)) * gain, 1.0f); });

    Channels<kChannels> capped = balanced;
    // Bounds how far a very large multiplier can pull the unclipped colour. The last channel, with
    // its multiplier of 1, is left as it is.
    Unrolled<kChannels - 1>([&](Index k) { capped[k] = Min(capped[k], 2.0f); });
    const Rgb unclipped =
        EachChannel(Multiply(fParams.fMatrix, capped), [&](float v) { return v * fParams.fExposure; });
    // The bitwise operator evaluates both tests, and the choice below is made between two finished
    // results, so the pixel loop has no branch to stop it from being vectorized.
    const bool anyClipped = AnyAbove(balanced, fParams.fClip) | AnyAbove(converted, fParams.fClip);
    return Choose(anyClipped, RestoreColor(color, unclipped, 1.0f), color);
  }

 private:
  static Channels<kChannels> Knots(const CameraToRGB32Params<kChannels>& params) {
    Channels<kChannels> knots{params.fClip, 1};
    // Reads the multipliers backwards, because they are sorted largest first and the knots must
    // rise. Four channels give clip, 1, fWhiteBalance[2], fWhiteBalance[1]. The largest multiplier
    // is no knot, since the last piece simply continues.
    for (size_t j = 2; j < kChannels; ++j) knots[j] = params.fWhiteBalance[kChannels - j];
    return knots;
  }

  CameraToRGB32Params<kChannels> fParams;
  HighlightExcess<float, kChannels> fExcess;
  float fGainSlope;
  float fFloor;
};

/// Lists the last channel's multiplier too, and divides all by `divisor`.
template <size_t kListed>
Channels<kListed + 1> AllMultipliers(const Channels<kListed>& listed, float divisor = 1) {
  Channels<kListed + 1> multipliers;
  // Listed multipliers {2, 1.5} with divisor 2 become {1, 0.75, 0.5}.
  for (size_t k = 0; k <= kListed; ++k) multipliers[k] = (k < kListed ? listed[k] : 1) / divisor;
  return multipliers;
}

template <size_t kChannels>
Channels<kChannels> Times(Channels<kChannels> pixel, const Channels<kChannels>& multipliers) {
  Unrolled<kChannels>([&](Index k) { pixel[k] *= multipliers[k]; });
  return pixel;
}

template <size_t kChannels>
void CameraToRGB32(PlaneSet<const float, kChannels> src, PlaneSet<float, 3> dst, AreaSize size,
                   const CameraToRGB32Params<kChannels>& params) {
  const auto multipliers = AllMultipliers(params.fWhiteBalance);
  // With nothing to rebuild and no exposure to apply, balanced channels are just limited to white.
  // This is also the only path here that limits them before the matrix without making up for what
  // was cut off.
  if (params.fClip == 1 && params.fExposure == 1) {
    ForEachPixel(size, [=](Index y, Index x) {
      auto pixel = src.Load(y, x);
      Unrolled<kChannels - 1>([&](Index k) { pixel[k] = Min(pixel[k] * multipliers[k], 1.0f); });
      dst.Store(y, x, EachChannel(Multiply(params.fMatrix, pixel), Clamp01NanHigh));
    });
    return;
  }
  // Negative results are held at 0 here, as this path has no encoding that could allow them.
  const HighlightRebuilder rebuild(params, false);
  ForEachPixel(size, [=](Index y, Index x) { dst.Store(y, x, rebuild(Times(src.Load(y, x), multipliers))); });
}

/// Takes pixels out of their stored form and back.
class PixelCodec {
 public:
  /// Results are held within `0..ceiling` unless the encoding allows more.
  PixelCodec(SampleEncoding encoding, float ceiling)
      : fAffine(encoding.fOffset), fClamps(!encoding.fAllowOverrange), fCeiling(ceiling) {}

  bool Clamps() const { return fClamps; }

  // Decode and Encode must enclose the multiplications: with an offset, a stored 0 is not black,
  // and scaling it would shift the black level.
  template <size_t kChannels>
  Channels<kChannels> Decode(Channels<kChannels> pixel) const {
    Unrolled<kChannels>([&](Index k) { pixel[k] = fAffine.Decode(pixel[k]); });
    return pixel;
  }

  template <size_t kChannels>
  Channels<kChannels> Encode(Channels<kChannels> pixel, bool clamps) const {
    Unrolled<kChannels>([&](Index k) {
      const float stored = fAffine.Encode(pixel[k]);
      // The limit applies to the stored form, after the offset. `clamps` comes in as an argument,
      // not from the member, so that a caller can pass a compile-time constant.
      pixel[k] = clamps ? ClampNanHigh(stored, 0, fCeiling) : stored;
    });
    return pixel;
  }

 private:
  AffineEncoding fAffine;
  bool fClamps;
  float fCeiling;
};

template <size_t kChannels>
void LookUpMultipliers(const LocalWhiteBalance<kChannels>& local, const Channels<kChannels>& global, Index y,
                       Index left, Index count, PlaneSet<float, kChannels> multipliers) {
  // A missing plane reads as zeros, so the lookup needs no separate case for it.
  const float* temperatures = RunOrZeros(local.fTemperature, y, left);
  const float* tints = RunOrZeros(local.fTint, y, left);
  // The scale may be fractional, such as 31.5; rounding it up gives the 32 cells that cover the
  // last position.
  const float cells = std::ceil(local.fTableScale);
  const auto locate = [&](float amount) {
    // Maps a rolled-off amount from -1..1 to 0..fTableScale: with a scale of 32, -1 lands at 0, 0
    // at 16 and 1 at 32.
    return LocateCell((Exp2Rolloff(amount) * 0.5f + 0.5f) * local.fTableScale, cells);
  };
  for (Index x = 0; x < count; ++x) {
    // Untouched pixels take the global multipliers exactly, not an interpolated approximation, so
    // they match the result without local white balance.
    if (temperatures[x] == 0 && tints[x] == 0) {
      multipliers.Store(0, x, global);
      continue;
    }
    const TableCell row = locate(temperatures[x]);
    const TableCell col = locate(tints[x]);
    for (size_t k = 0; k < kChannels; ++k) {
      const auto t = local.fTables[k].At(row.fIndex, col.fIndex);
      // Bilinear: first along tint within the two temperature rows, then between those rows. Row
      // and column are the same for each channel; only the table differs.
      multipliers[k](0, x) =
          Lerp(Lerp(t(0, 0), t(0, 1), col.fFraction), Lerp(t(1, 0), t(1, 1), col.fFraction), row.fFraction);
    }
  }
}

/// Stores `convert(decoded pixel, its multipliers)`. Without local white balance, all pixels have the global ones.
template <size_t kChannels, size_t kOutputs, typename Convert>
void ConvertEncoded(PlaneSet<const float, kChannels> src, PlaneSet<float, kOutputs> dst, AreaSize size,
                    PixelCodec codec, Channels<kChannels> global, const LocalWhiteBalance<kChannels>* local,
                    Convert convert) {
  // Settles the clamping choice once, outside the loops, so that each version of the pixel loop is
  // compiled without the test.
  WithConstant(codec.Clamps(), [&](auto clamps) {
    const auto process = [=](Index y, Index x, const Channels<kChannels>& multipliers) {
      dst.Store(y, x, codec.Encode(convert(codec.Decode(src.Load(y, x)), multipliers), clamps));
    };
    if (!local) return ForEachPixel(size, [=](Index y, Index x) { process(y, x, global); });

    // Holds the multipliers of one run at a time. They are indexed from 0 within the run, while
    // the image planes need `left` added.
    RunPlanes<float, kChannels> scratch;
    const PlaneSet<float, kChannels> multipliers = scratch.Planes();
    ForEachRun(size, [&](Index y, Index left, Index count) {
      // The whole run is looked up before it is converted, which keeps the branching table lookup
      // out of the vectorized loop below.
      LookUpMultipliers(*local, global, y, left, count, multipliers);
      ForEachColumn(count, [=](Index x) { process(y, left + x, multipliers.Load(0, x)); });
    });
  });
}

/// From a knee on, each channel moves toward the brighter ones, meeting them where it saturates.
Rgb BlendHighlights(Rgb pixel, const Rgb& multipliers, float knee) {
  // The weight is 0 up to `knee` times the multiplier and 1 at the multiplier, the value of a
  // saturated sample. With knee 0.25 and multiplier 0.5 it starts at 0.125; a channel at 0.3125
  // has weight 0.5 and moves a quarter of the way. The knee must stay below 1, or the divisor
  // reaches 0.
  const auto raise = [&](Index k, float target) {
    const float start = knee * multipliers[k];
    const float weight = Max((pixel[k] - start) * (1 / (multipliers[k] - start)), 0.0f);
    pixel[k] += Square(weight) * (target - pixel[k]);
  };
  // Computed before either channel moves, so both head for the same target.
  const float brighter = Max(pixel[0], pixel[1]);
  raise(0, brighter);
  raise(1, brighter);
  // Must come last: it uses the first two channels as already raised. Taking the maximum with the
  // channel itself means that it is never pulled down.
  raise(2, Max((pixel[0] + pixel[1]) * 0.5f, pixel[2]));
  return pixel;
}

void ConvertWithBlend(PlaneSet<const float, 3> src, PlaneSet<float, 3> dst, AreaSize size,
                      const CameraToRGB32Params<3>& params, SampleEncoding encoding,
                      const LocalWhiteBalance<3>* local) {
  // Dividing by the largest multiplier keeps each factor at 1 or less, so a sample of 1 cannot
  // leave the range before the matrix.
  const Rgb relative = AllMultipliers(params.fWhiteBalance, params.fWhiteBalance[0]);
  // The last relative multiplier is 1 only if the largest is 1 too. All channels then saturate at
  // the same level and no blending is needed. The global multipliers decide this for the whole
  // area, even when local ones are given.
  WithConstant(relative[2] < 1, [&](auto blends) {
    ConvertEncoded(src, dst, size, PixelCodec(encoding, 1), relative, local, [=](Rgb pixel, const Rgb& multipliers) {
      pixel = Times(pixel, multipliers);
      return Multiply(params.fMatrix, blends ? BlendHighlights(pixel, multipliers, params.fClip * 0.25f) : pixel);
    });
  });
}

void ConvertWithRebuild(PlaneSet<const float, 4> src, PlaneSet<float, 3> dst, AreaSize size,
                        const CameraToRGB32Params<4>& params, SampleEncoding encoding,
                        const LocalWhiteBalance<4>* local) {
  // Overrange lets negative results through, but the rebuilder still limits them to 1 at the top.
  const HighlightRebuilder rebuild(params, encoding.fAllowOverrange);
  // Because the rebuilder already stops at 1, the codec gets no ceiling and clamps only at 0.
  ConvertEncoded(
      src, dst, size, PixelCodec(encoding, INFINITY), AllMultipliers(params.fWhiteBalance), local,
      [=](const Channels<4>& pixel, const Channels<4>& multipliers) { return rebuild(Times(pixel, multipliers)); });
}

/// `unit` is the global multiplier that counts as 1 in the tables.
template <size_t kChannels>
void BalanceLocally(PlaneSet<const float, kChannels> src, PlaneSet<float, kChannels> dst, AreaSize size,
                    const Channels<kChannels - 1>& whiteBalance, float unit, SampleEncoding encoding,
                    const LocalWhiteBalance<kChannels>& local, bool active) {
  // Copies the stored values directly, without a round trip through the encoding that could round
  // or clamp them.
  if (!active) return ForEachPixel(size, [=](Index y, Index x) { dst.Store(y, x, src.Load(y, x)); });
  // Becomes the largest multiplier over each channel's own. Multipliers {2, 1.6, 1} give {1, 1.25,
  // 2}. With `unit` 2 the global factors are {1, 0.8, 0.5}, which this cancels to 1; a local 0.6
  // in the second channel leaves 0.75. With `unit` 1 the global factors leave 2 in each channel.
  Channels<kChannels> undo = AllMultipliers(whiteBalance, whiteBalance[0]);
  for (float& factor : undo) factor = 1 / factor;
  ConvertEncoded(src, dst, size, PixelCodec(encoding, 1), AllMultipliers(whiteBalance, unit), &local,
                 [=](const auto& pixel, const auto& multipliers) { return Times(Times(pixel, multipliers), undo); });
}

constexpr int kBalanceBits = 12;
constexpr int kExposureBits = 15;
constexpr uint32_t kUnitExposure = 1 << kExposureBits;

// Rounds to nearest by adding half a unit before the shift: level 1000 times 6144, or 1.5, gives
// 1500. For 16-bit levels the unsigned product has room for multipliers up to 16.
int32_t Balance(uint32_t level, uint32_t multiplier) {
  return static_cast<int32_t>((level * multiplier + (1 << (kBalanceBits - 1))) >> kBalanceBits);
}

/// Applies the multipliers; all but the last channel are then limited to `ceiling`.
template <size_t kChannels, typename Sample>
std::array<int32_t, kChannels> BalanceLevels(const std::array<Sample, kChannels>& pixel,
                                             const std::array<uint32_t, kChannels - 1>& multipliers, int32_t ceiling) {
  std::array<int32_t, kChannels> levels;
  // Signed samples are moved to levels from 0 up first, since multiplying them with their offset
  // would scale around the wrong zero.
  Unrolled<kChannels>([&](Index k) { levels[k] = pixel[k] + (std::is_signed_v<Sample> ? kSignedOffset : 0); });
  Unrolled<kChannels - 1>([&](Index k) { levels[k] = Min(Balance(levels[k], multipliers[k]), ceiling); });
  return levels;
}

template <size_t kChannels>
class HighlightRebuilder16 {
 public:
  using Levels = std::array<int32_t, kChannels>;

  // The arithmetic follows HighlightRebuilder with whole numbers: levels for values, and 15
  // fraction bits for the exposure, gain and gain slope. The exposure and clip level must not be
  // 0, as both are divisors.
  explicit HighlightRebuilder16(const CameraToRGB16Params<kChannels>& params)
      : fParams(params),
        fClip(static_cast<int32_t>(params.fClip)),
        fCap(static_cast<int32_t>(kMaxLevel * kUnitExposure / params.fExposure)),
        fGainSlope(params.fExposure * kUnitExposure / params.fClip),
        fExcess(Knots(), kExcessUnit, fCap) {}

  std::array<int32_t, 3> operator()(const Levels& balanced) const {
    Levels clipped = balanced;
    const bool channelClipped = AnyAbove(balanced, fClip);
    // The curve counts in fractions of a level, so its total is divided back with rounding.
    // Skipping the call when no channel is clipped changes nothing, as the excess would be 0 and
    // the channels would stay as they are.
    const int64_t excess = channelClipped ? (fExcess.Clip(clipped) + kExcessUnit / 2) / kExcessUnit : 0;
    // For clip 32768 and exposure 16384 the slope is 16384. An excess of 32768 adds 16384, so the
    // gain becomes 32768, which is 1.
    const int64_t gain = Expose(excess, fGainSlope) + fParams.fExposure;
    const auto converted = Multiply(fParams.fMatrix, clipped);
    const auto color =
        EachChannel(converted, [&](int32_t v) { return Min(Expose(Clamp(v, 0, fClip), gain), kMaxLevel); });
    // The unclipped colour needs 64-bit sums, so it is worked out only for pixels that use it.
    return channelClipped || AnyAbove(converted, fClip) ? RestoreColor(color, Unclipped(balanced), kMaxLevel) : color;
  }

 private:
  /// A multiple of every count of channels, so that the slopes are whole.
  static constexpr int32_t kExcessUnit = kChannels == 3 ? 6 : 12;

  // The product is formed in 64 bits, because a level times a gain above 1 can exceed 32.
  static int32_t Expose(int64_t level, int64_t factor) {
    return static_cast<int32_t>((level * factor + kUnitExposure / 2) >> kExposureBits);
  }

  Levels Knots() const {
    Levels knots{fClip, kMaxLevel};
    // Same order as the floating-point knots. A knot held at the cap is never exceeded, since
    // values are capped too, so its piece goes unused.
    for (size_t j = 2; j < kChannels; ++j)
      knots[j] = Min(Balance(kMaxLevel, fParams.fWhiteBalance[kChannels - j]), fCap);
    return knots;
  }

  /// Levels of twice white would overflow a 32-bit sum.
  std::array<int32_t, 3> Unclipped(const Levels& balanced) const {
    const int32_t shift = fParams.fMatrix.fShift;
    return EachChannel(fParams.fMatrix.fRows, [&](const Levels& row) {
      // Starts from half a unit so that the shift rounds to nearest; written this way it is also
      // right for a shift of 0, where it gives 0.
      int64_t sum = (1 << shift) >> 1;
      for (size_t k = 0; k < kChannels; ++k) sum += int64_t{row[k]} * Min(balanced[k], 2 * kMaxLevel);
      // Limiting to the cap first keeps the exposed result at or below white and within 32 bits.
      return Expose(Clamp(sum >> shift, 0, fCap), fParams.fExposure);
    });
  }

  // The order of these members matters: Knots() reads the first three while fExcess is being
  // constructed, so they must be declared before it.
  CameraToRGB16Params<kChannels> fParams;
  int32_t fClip;
  int32_t fCap;
  int64_t fGainSlope;
  HighlightExcess<int32_t, kChannels> fExcess;
};

template <size_t kChannels>
void CameraToRGB16(PlaneSet<const int16_t, kChannels> src, PlaneSet<int16_t, 3> dst, AreaSize size,
                   const CameraToRGB16Params<kChannels>& params) {
  // Unit exposure with the clip level at white leaves nothing to rebuild, so limiting to white
  // before the matrix is enough.
  if (params.fExposure == kUnitExposure && params.fClip == kMaxLevel) {
    ForEachPixel(size, [=](Index y, Index x) {
      const auto color = Multiply(params.fMatrix, BalanceLevels(src.Load(y, x), params.fWhiteBalance, kMaxLevel));
      dst.Store(y, x, EachChannel(color, [](int32_t level) { return FromLevel(SaturateLevel(level)); }));
    });
    return;
  }
  const HighlightRebuilder16 rebuild(params);
  ForEachPixel(size, [=](Index y, Index x) {
    // INT32_MAX turns the limit off, so that levels above white reach the rebuilder, which needs
    // to know how far they go.
    dst.Store(y, x, EachChannel(rebuild(BalanceLevels(src.Load(y, x), params.fWhiteBalance, INT32_MAX)), FromLevel));
  });
}

template <size_t kChannels>
void CameraToGray(PlaneSet<const uint16_t, kChannels> src, PlaneView<uint16_t> dst, AreaSize size,
                  const CameraToGrayParams<kChannels>& params) {
  ForEachPixel(size, [=](Index y, Index x) {
    const auto levels = BalanceLevels(src.Load(y, x), params.fWhiteBalance, kMaxLevel);
    int32_t sum = 0;
    // Levels reach 65535, so the 32-bit sum holds as long as the weights' magnitudes add up to no
    // more than 8, or 32768 in 4.12.
    Unrolled<kChannels>([&](Index k) { sum += params.fWeights[k] * levels[k]; });
    // Weights that add up to 4096 keep white at white; other sums, or negative weights, can leave
    // the range and are saturated.
    dst(y, x) = SaturateLevel(RoundShift(sum, kBalanceBits));
  });
}

}  // namespace

void ABCtoRGB16(PlaneSet<const int16_t, 3> src, PlaneSet<int16_t, 3> dst, AreaSize size,
                const CameraToRGB16Params<3>& params) {
  CameraToRGB16(src, dst, size, params);
}

void ABCDtoRGB16(PlaneSet<const int16_t, 4> src, PlaneSet<int16_t, 3> dst, AreaSize size,
                 const CameraToRGB16Params<4>& params) {
  CameraToRGB16(src, dst, size, params);
}

void ABCtoRGB32(PlaneSet<const float, 3> src, PlaneSet<float, 3> dst, AreaSize size,
                const CameraToRGB32Params<3>& params) {
  CameraToRGB32(src, dst, size, params);
}

void ABCDtoRGB32(PlaneSet<const float, 4> src, PlaneSet<float, 3> dst, AreaSize size,
                 const CameraToRGB32Params<4>& params) {
  CameraToRGB32(src, dst, size, params);
}

void ABCtoRGBLocal32(PlaneSet<const float, 3> src, PlaneSet<float, 3> dst, AreaSize size,
                     const CameraToRGB32Params<3>& params, SampleEncoding encoding) {
  ConvertWithBlend(src, dst, size, params, encoding, nullptr);
}

void ABCtoRGBLocalTempTint32(PlaneSet<const float, 3> src, PlaneSet<float, 3> dst, AreaSize size,
                             const CameraToRGB32Params<3>& params, SampleEncoding encoding,
                             const LocalWhiteBalance<3>& local) {
  ConvertWithBlend(src, dst, size, params, encoding, &local);
}

void ABCDtoRGBLocal32(PlaneSet<const float, 4> src, PlaneSet<float, 3> dst, AreaSize size,
                      const CameraToRGB32Params<4>& params, SampleEncoding encoding) {
  ConvertWithRebuild(src, dst, size, params, encoding, nullptr);
}

void ABCDtoRGBLocalTempTint32(PlaneSet<const float, 4> src, PlaneSet<float, 3> dst, AreaSize size,
                              const CameraToRGB32Params<4>& params, SampleEncoding encoding,
                              const LocalWhiteBalance<4>& local) {
  ConvertWithRebuild(src, dst, size, params, encoding, &local);
}

void ABCWhiteBalanceLocalTempTint32(PlaneSet<const float, 3> src, PlaneSet<float, 3> dst, AreaSize size,
                                    std::array<float, 2> whiteBalance, SampleEncoding encoding,
                                    const LocalWhiteBalance<3>& local, bool active) {
  // The tables for three channels are divided by the largest multiplier, so the global ones must
  // be as well.
  BalanceLocally(src, dst, size, whiteBalance, whiteBalance[0], encoding, local, active);
}

void ABCDWhiteBalanceLocalTempTint32(PlaneSet<const float, 4> src, PlaneSet<float, 4> dst, AreaSize size,
                                     std::array<float, 3> whiteBalance, SampleEncoding encoding,
                                     const LocalWhiteBalance<4>& local, bool active) {
  // The tables for four channels are undivided, hence a unit of 1; the largest multiplier
  // therefore stays in the result.
  BalanceLocally(src, dst, size, whiteBalance, 1, encoding, local, active);
}

void ABCtoGray16(PlaneSet<const uint16_t, 3> src, PlaneView<uint16_t> dst, AreaSize size,
                 const CameraToGrayParams<3>& params) {
  CameraToGray(src, dst, size, params);
}

void ABCDtoGray16(PlaneSet<const uint16_t, 4> src, PlaneView<uint16_t> dst, AreaSize size,
                  const CameraToGrayParams<4>& params) {
  CameraToGray(src, dst, size, params);
}

}  // namespace KERNEL_NAMESPACE

// The two kernels that stay in camera colours list no forms here, and ABCDtoRGBLocalTempTint32
// lists only kAVX2.
KERNEL_FORMS(CameraKernels) {
  KERNEL_FORM(ABCtoRGB16, kAVX, kAVX2);
  KERNEL_FORM(ABCtoRGB32, kAVX, kAVX2);
  KERNEL_FORM(ABCtoRGBLocal32, kAVX, kAVX2);
  KERNEL_FORM(ABCtoRGBLocalTempTint32, kAVX, kAVX2);
  KERNEL_FORM(ABCDtoRGB16, kAVX, kAVX2);
  KERNEL_FORM(ABCDtoRGB32, kAVX, kAVX2);
  KERNEL_FORM(ABCtoGray16, kAVX, kAVX2);
  KERNEL_FORM(ABCDtoGray16, kAVX, kAVX2);
  KERNEL_FORM(ABCDtoRGBLocal32, kAVX, kAVX2);
  KERNEL_FORM(ABCDtoRGBLocalTempTint32, kAVX2);
}
