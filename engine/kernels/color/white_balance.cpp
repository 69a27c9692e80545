/*
 * Adds up the channels of an image's pixels, leaving out each pixel with a channel outside a range
 * of levels and weighting the rest. The public functions differ only in the lower bound, the
 * number of planes and the callable that they hand to `Sum`, which asks it for one weight per
 * pixel. Weights come from a constant, from the smallest channel of this or another image, or from
 * how near the pixel is to grey.
 */
#include "kernels/color/white_balance.h"

#include "kernels/support/level.h"
#include "kernels/support/matrices.h"

namespace KERNEL_NAMESPACE {
namespace {

/// The lowest level that the weighted sums trust.
constexpr uint32_t kAboveBlack = 2;

/// Counts a pixel `weightAt(y, x)` times, at most 65536, when all its channels are within `lowest..limit - 1`.
template <size_t kPlanes, typename WeightAt>
ChannelSums<kPlanes> Sum(PlaneSet<const uint16_t, kPlanes> src, AreaSize size, uint32_t lowest, uint32_t limit,
                         WeightAt weightAt) {
  ChannelSums<kPlanes> sums{};
  ForEachRun(size, [&](Index y, Index left, Index count) {
    Run<uint32_t> weights;
    ForEachColumn(count, [=, &weights](Index x) {
      uint32_t weight = weightAt(y, left + x);
      Unrolled<kPlanes>([&](Index k) {
        const uint32_t level = src[k](y, left + x);
        // One channel out of range zeroes the weight for good, so the pixel drops out of every
        // plane's sum.
        weight = (level >= lowest) & (level < limit) ? weight : 0;
      });
      weights[x] = weight;
    });
    for (size_t k = 0; k < kPlanes; ++k) {
      uint64_t sum = 0;
      // The product is taken in 32 bits: 65535 * 65536 is still below 2^32, but a larger weight
      // could wrap.
      ForEachColumn(count, [&](Index x) { sum += src[k](y, left + x) * weights[x]; });
      sums[k] += sum;
    }
  });
  return sums;
}

constexpr auto kOnce = [](Index, Index) { return 1u; };

auto SmallestChannelOf(PlaneSet<const uint16_t, 3> image) {
  // Captured by value, since the callable outlives this call's parameter.
  return [=](Index y, Index x) { return Min(image[0](y, x), image[1](y, x), image[2](y, x)); };
}

/// Brings the channels into 0..1, each keeping its place between the smallest and the largest.
Rgb FitIntoUnitRange(const Rgb& color) {
  const float low = Min(color[0], color[1], color[2]);
  const float high = Max(color[0], color[1], color[2]);
  // For (-0.5, 0.25, 1.5) the ratio is 1 / 2, giving (0, 0.375, 1). Equal channels divide by zero
  // here, and the next line discards that result.
  const float ratio = (Clamp01(high) - Clamp01(low)) / (high - low);
  const float scale = high > low ? ratio : 0;
  return Choose((low < 0) | (high > 1), EachChannel(color, [=](float v) { return (v - low) * scale + Clamp01(low); }),
                color);
}

uint32_t NeutralWeight(const Rgb& proPhoto) {
  static constexpr FloatMatrix<3> kToSRGB{{{2.03428888f, -0.727307975f, -0.306980997f},
                                           {-0.228925005f, 1.23171699f, -0.00279200007f},
                                           {-0.00846900046f, -0.153326005f, 1.16179502f}}};
  constexpr float kDarkest = 0.01f;
  constexpr float kFullWeight = 65536;

  const auto [r, g, b] = FitIntoUnitRange(Multiply(kToSRGB, proPhoto));
  const float low = Min(r, g, b);
  const float high = Max(r, g, b);
  const auto over = [](float first, float second) { return Max(first - second, 0.0f); };
  const float blue = (high + Max(r, g) - 2 * Min(r, g)) * (high - Max(r, g)) / Square(high);
  // Each of these three is above zero for one order of channels alone: b > g > r here, then r > g
  // > b, then g > r > b. Grey zeroes them all.
  const float sky = 6 * Square(over(b, g)) * over(g, r) / Power<3>(b);
  const float skin = 6 * Square(over(r, g)) * over(g, b) / Power<3>(r);
  const float foliage = 2 * over(r, b) * over(g, r) / Square(g);
  const float weight = (1 - blue) * (1 - sky) * (1 - skin) * (1 - foliage) * Square(low);
  // Zero channels make the divisions above yield NaN, but then `low` fails this test. A grey of
  // 0.5 has a weight of 0.25, squared to 0.0625, and so counts 4096 times.
  return static_cast<int32_t>(low > kDarkest ? Clamp(Square(weight) * kFullWeight + 0.5f, 0, kFullWeight) : 0);
}

}  // namespace

ChannelSums<3> SumUnclipped16(PlaneSet<const uint16_t, 3> src, AreaSize size, uint32_t limit) {
  return Sum(src, size, 0, limit, kOnce);
}

ChannelSums<4> SumUnclipped4Planes16(PlaneSet<const uint16_t, 4> src, AreaSize size, uint32_t limit) {
  return Sum(src, size, 0, limit, kOnce);
}

ChannelSums<3> SumUnclippedMinWeighted16(PlaneSet<const uint16_t, 3> src, AreaSize size, uint32_t limit) {
  return Sum(src, size, 0, limit, SmallestChannelOf(src));
}

ChannelSums<3> SumUnclippedNeutralWeighted16(PlaneSet<const uint16_t, 3> src, AreaSize size, uint32_t limit,
                                             float scale) {
  return Sum(src, size, kAboveBlack, limit, [=](Index y, Index x) {
    return NeutralWeight(EachChannel(src.Load(y, x), [=](uint16_t level) { return level * scale; }));
  });
}

ChannelSums<3> SumUnclippedMaskWeighted16(PlaneSet<const uint16_t, 3> src, PlaneSet<const uint16_t, 3> weights,
                                          AreaSize size, uint32_t limit) {
  // Only `src` is held to the limits; `weights` is read at the same row and column, so it must
  // cover the area too.
  return Sum(src, size, kAboveBlack, limit, SmallestChannelOf(weights));
}

ChannelSums<4> SumUnclippedMaskWeighted4Planes16(PlaneSet<const uint16_t, 4> src, PlaneSet<const uint16_t, 3> weights,
                                                 AreaSize size, uint32_t limit) {
  return Sum(src, size, kAboveBlack, limit, SmallestChannelOf(weights));
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(WhiteBalanceKernels) { KERNEL_FORM(SumUnclippedNeutralWeighted16, kAVX2); }
