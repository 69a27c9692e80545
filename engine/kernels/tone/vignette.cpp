/*
 * Multiplies images in place by a plane of gains, and fills such a plane for a rounded rectangular
 * vignette. A fill turns each pixel centre into a distance along two frame axes, sums the squares
 * and looks the gain up in a curve. The appliers read one gain per pixel and use it for its three
 * channels. The 16-bit and 32-bit forms of the fill and of the highlight protection share one
 * routine and differ in how they convert samples or gains.
 */
#include "kernels/tone/vignette.h"

#include "kernels/support/curve.h"
#include "kernels/support/level.h"
#include "kernels/support/matrices.h"

namespace KERNEL_NAMESPACE {
namespace {

// The ramp leaves 0 at a brightness of 0.18, as 0.18 * 1.2195122 = 0.2195122, and reaches 1 at the
// level. There a gain of 2 with an amount of 0.5 becomes 1.5. Sharing one gain keeps the ratios
// between the channels. `fLevel` must not be 0.
Rgb ApplyProtectedGain(const Rgb& color, float gain, HighlightProtection protection) {
  const float brightness = Min(Max(color[0], color[1], color[2]) * (1 / protection.fLevel), 1.0f);
  const float share = Ramp(brightness, 1.2195122f, -0.21951221f);
  const float eased = Lerp(gain, Lerp(gain, 1, protection.fAmount), share);
  return EachChannel(color, [=](float v) { return eased * v; });
}

/// The distance along one axis of the frame, 0 over the shape's flat middle and 0.5 at the frame's edge.
class FrameAxis {
 public:
  // `flatHalf` must stay below 0.5, or the scale divides by zero. With 0.2 the scale is 0.5 / 0.3,
  // so the frame's edge, 0.3 beyond the flat part, comes out at 0.5.
  FrameAxis(const double* toFrame, double flatHalf)
      : fPerRow(static_cast<float>(toFrame[0])),
        fPerCol(static_cast<float>(toFrame[1])),
        fOffset(static_cast<float>(toFrame[2])),
        fFlatHalf(static_cast<float>(flatHalf)),
        fScale(static_cast<float>(0.5 / (0.5 - flatHalf))) {}

  float Distance(float y, float x) const {
    return Max(std::abs(fPerRow * y + fPerCol * x + fOffset - 0.5f) - fFlatHalf, 0.0f) * fScale;
  }

 private:
  float fPerRow, fPerCol, fOffset, fFlatHalf, fScale;
};

template <typename T>
void FillRectangularGain(PlaneView<T> gain, dng_point origin, AreaSize size, const RectangularVignette& shape) {
  // Even a roundness of -1 gives 0.45, which leaves 0.05 of the frame for the falloff and
  // `FrameAxis` a divisor above 0.
  const double flatHalf = -0.45 * shape.fRoundness;
  // Widens the falloff along one axis at most, since the aspect and its reciprocal cannot both
  // exceed 1. At roundness -1 and aspect 1.5 the first axis gets 0.5 - 0.05 * 1.5 = 0.425 and the
  // second keeps 0.45. At roundness 0 the same sum is negative, hence the limit at 0.
  const auto narrowed = [=](double by) { return by > 1 ? Max(0.5 - (0.5 - flatHalf) * by, 0.0) : flatHalf; };
  const FrameAxis first(shape.fToFrame[0], narrowed(shape.fAspect));
  const FrameAxis second(shape.fToFrame[1], narrowed(1 / shape.fAspect));
  // The curve's fetches have a loop of their own, so that the distances and the gains stay in vectors.
  const Curve curve(shape.fGain);
  ForEachRun(size, [&](Index y, Index left, Index count) {
    Run<float> gains;
    ForEachColumn(count, [=, &gains](Index x) {
      const float row = Coordinate(origin.v, y) + 0.5f;
      const float col = Coordinate(origin.h, left + x) + 0.5f;
      gains[x] = 2 * (Square(first.Distance(row, col)) + Square(second.Distance(row, col)));
    });
    curve.MapRun(gains.data(), gains.data(), count);
    ForEachColumn(count, [&gains, to = &gain(y, left)](Index x) { to[x] = FromGain<T>(gains[x]); });
  });
}

}  // namespace

void ApplyGainAroundLevel32(PlaneSet<float, 3> image, PlaneView<const float> gain, AreaSize size, double level,
                            bool clamp) {
  const AffineEncoding encoding(level);
  // An infinite ceiling lets the minimum below pass values through, so one loop serves both
  // settings.
  const float ceiling = clamp ? 1 : INFINITY;
  ForEachPixel(size, [=](Index y, Index x) {
    const auto scale = [=, g = gain(y, x)](float v) { return Min(encoding.Encode(encoding.Decode(v) * g), ceiling); };
    image.Store(y, x, EachChannel(image.Load(y, x), scale));
  });
}

void ApplyInverseGain16(PlaneSet<int16_t, 3> image, PlaneView<const uint16_t> gain, AreaSize size, uint32_t gainBits) {
  ForEachPixel(size, [=](Index y, Index x) {
    const auto scale = [=, g = gain(y, x)](int16_t sample) { return ScaleFromWhite(sample, g, gainBits); };
    image.Store(y, x, EachChannel(image.Load(y, x), scale));
  });
}

void ApplyInverseGain32(PlaneSet<float, 3> image, PlaneView<const float> gain, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) {
    // Limiting the scaled distance to 1 keeps results from falling below 0: at a gain of 2, 0.75
    // becomes 0.5, and 0.25 becomes 1 - min(1.5, 1) = 0.
    image.Store(y, x, EachChannel(image.Load(y, x), [g = gain(y, x)](float v) { return 1 - Min((1 - v) * g, 1.0f); }));
  });
}

void ApplyHighlightProtectedGain16(PlaneSet<int16_t, 3> image, PlaneView<const uint16_t> gain, AreaSize size,
                                   HighlightProtection protection) {
  ForEachPixel(size, [=](Index y, Index x) {
    const Rgb color = EachChannel(image.Load(y, x), ToUnit);
    image.Store(y, x, EachChannel(ApplyProtectedGain(color, gain(y, x) / kUnitGain, protection), FromUnit));
  });
}

void ApplyHighlightProtectedGain32(PlaneSet<float, 3> image, PlaneView<const float> gain, AreaSize size,
                                   HighlightProtection protection) {
  ForEachPixel(
      size, [=](Index y, Index x) { image.Store(y, x, ApplyProtectedGain(image.Load(y, x), gain(y, x), protection)); });
}

void RectangularVignetteGain16(PlaneView<uint16_t> gain, dng_point origin, AreaSize size,
                               const RectangularVignette& shape) {
  FillRectangularGain(gain, origin, size, shape);
}

void RectangularVignetteGain32(PlaneView<float> gain, dng_point origin, AreaSize size,
                               const RectangularVignette& shape) {
  FillRectangularGain(gain, origin, size, shape);
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(VignetteKernels) {
  KERNEL_FORM(ApplyGainAroundLevel32, kAVX, kAVX2);
  KERNEL_FORM(ApplyInverseGain16, kAVX, kAVX2);
  KERNEL_FORM(ApplyInverseGain32, kAVX, kAVX2);
  KERNEL_FORM(ApplyHighlightProtectedGain16, kAVX, kAVX2);
  KERNEL_FORM(ApplyHighlightProtectedGain32, kAVX, kAVX2);
  KERNEL_FORM(RectangularVignetteGain16, kAVX2);
  KERNEL_FORM(RectangularVignetteGain32, kAVX2);
}
