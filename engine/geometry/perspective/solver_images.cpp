/*
 * Turns a 16-bit single-plane image into floats and resizes float images in two one-dimensional
 * passes. For each resize, one table of source ranges and weights is worked out per axis, then
 * applied to every row and every column, so the position arithmetic is done once per line of
 * samples. Both passes write to buffers of their own, and the destination is replaced only at the
 * end.
 */
#include "geometry/perspective/solver_images.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "geometry/perspective/solver_parallel.h"

namespace trla {
namespace {

/// How each of `dstCount` samples along a line is made from the `srcCount` samples of the source line.
class LineFilter {
 public:
  // Both counts must be above zero, which ResizeGray ensures before it builds a filter. The ratio
  // of the counts picks one of three cases: blend two neighbours, average a range, or copy.
  LineFilter(int32_t srcCount, int32_t dstCount) : fFactor(float(dstCount) / float(srcCount)) {
    fTaps.resize(size_t(dstCount));
    const float f = fFactor;
    for (int32_t i = 0; i < dstCount; ++i) {
      Taps& taps = fTaps[size_t(i)];
      if (f > 1) {
        const float x = float(i) / f;
        taps.first = int32_t(x);
        // Past the last source sample there is no right neighbour, so the last one serves as both.
        // Going from 2 to 4 samples, i = 3 gives x = 1.5, first = last = 1 and a share of 0.5,
        // which yields in(1).
        taps.last = std::min(taps.first + 1, srcCount - 1);
        taps.sum = x - float(taps.first);
      } else if (f < 1) {
        // The triangle is centred on c and falls to zero 1 / f source samples away. Going from 4
        // to 2, i = 1 has c = 2, covers samples 0 to 3 with weights 0, 0.5, 1, 0.5, and sums to 2.
        const float c = float(i) / f;
        taps.first = std::max(int32_t(float(i - 1) / f + 0.5f), 0);
        taps.last = std::min(int32_t(float(i + 1) / f + 0.5f), srcCount - 1);
        taps.weights = uint32_t(fWeights.size());
        float weights = 0;
        for (int32_t k = taps.first; k <= taps.last; ++k) {
          const float weight = 1 - std::abs((float(k) - c) * f);
          fWeights.push_back(weight);
          weights += weight;
        }
        // Dividing by this sum keeps the brightness at the borders, where part of the triangle is
        // cut off.
        taps.sum = weights;
      } else {
        taps.first = taps.last = i;
      }
    }
  }

  /// Target sample `i`, with `in(k)` the source sample `k`.
  template <class Source>
  float operator()(int32_t i, const Source& in) const {
    const Taps& taps = fTaps[size_t(i)];
    if (fFactor > 1) {
      const float t = taps.sum;
      return t * in(taps.last) + (1 - t) * in(taps.first);
    }
    if (fFactor < 1) {
      // An empty range has no weights of its own, so its offset must not be used to index them.
      if (taps.first > taps.last) return 0;
      const float* weight = &fWeights[taps.weights];
      float sum = 0;
      for (int32_t k = taps.first; k <= taps.last; ++k) sum += *weight++ * in(k);
      return sum / (taps.sum == 0 ? 1 : taps.sum);
    }
    return in(taps.first);
  }

 private:
  struct Taps {
    int32_t first = 0;
    int32_t last = 0;
    /// Enlarging: the share of the last sample. Reducing: the sum of the weights.
    float sum = 0;
    uint32_t weights = 0;  ///< Where the weights of a reduction begin.
  };

  // Target count over source count; it must select the same case here as when the taps were built.
  float fFactor;
  std::vector<Taps> fTaps;
  std::vector<float> fWeights;
};

}  // namespace

// Height comes before width here. A negative size leaves the planes empty, though the fields keep
// the value given.
void PlaneImage::resize(int32_t newHeight, int32_t newWidth, float fill) {
  width = newWidth;
  height = newHeight;
  for (std::vector<float>& plane : planes) plane.assign(size_t(std::max(newWidth, 0)) * std::max(newHeight, 0), fill);
}

void ToFloatImage(const dng_image& source, GrayImage& destination) {
  if (source.Planes() != 1) ThrowProgramError("Expected src image to have 1 plane");
  if (source.GetPixelType() != PixelType::kUint16) ThrowProgramError("Expected src pixel type to be ttShort");
  const dng_rect bounds = source.Bounds();
  std::vector<uint16_t> samples(size_t(bounds.W()) * bounds.H());
  dng_pixel_buffer buffer(bounds, 0, 1, PixelType::kUint16, PlanarConfiguration::kInterleaved, samples.data());
  source.Get(buffer);
  destination.width = int32_t(bounds.W());
  destination.height = int32_t(bounds.H());
  destination.pixels.resize(samples.size());
  // This is 65537 / 2^32, and 65535 * 65537 = 2^32 - 1, so the largest sample rounds to exactly
  // 1.0f.
  constexpr float kScale = 0x10001p-32f;
  std::ranges::transform(samples, destination.pixels.begin(), [](uint16_t v) { return float(v) * kScale; });
}

void ResizeGray(const GrayImage& source, GrayImage& destination, float factor, uint32_t threads) {
  const int32_t w = source.width, h = source.height;
  int32_t targetW, targetH;
  if (factor != 0) {
    // Rounds to the nearest size: 1001 * 0.5 + 0.5 gives 501.
    targetW = int32_t(float(w) * factor + 0.5f);
    targetH = int32_t(float(h) * factor + 0.5f);
  } else if (destination.width != 0 && destination.height != 0) {
    targetW = destination.width;
    targetH = destination.height;
  } else {
    if (&destination != &source) destination = source;
    return;
  }
  targetW = std::max(targetW, 0);
  targetH = std::max(targetH, 0);
  // With no source samples or no target there is nothing to filter, so the result is black at the
  // target size.
  if (w <= 0 || h <= 0 || targetW == 0 || targetH == 0) {
    destination.width = targetW;
    destination.height = targetH;
    destination.pixels.assign(size_t(targetW) * targetH, 0.0f);
    return;
  }
  // Across each row, then down each column; the second pass runs along rows too, so that it reads whole rows.
  const LineFilter alongRows(w, targetW), alongColumns(h, targetH);
  std::vector<float> across(size_t(targetW) * h);
  ForRowBands(threads, w, h, [&](int32_t begin, int32_t end) {
    for (int32_t y = begin; y < end; ++y) {
      const float* in = &source.pixels[size_t(y) * w];
      float* out = &across[size_t(y) * targetW];
      for (int32_t x = 0; x < targetW; ++x) out[x] = alongRows(x, [&](int32_t k) { return in[k]; });
    }
  });
  std::vector<float> result(size_t(targetW) * targetH);
  // Starts only once the first pass is complete, since a target row may read rows that other bands
  // produced.
  ForRowBands(threads, targetW, targetH, [&](int32_t begin, int32_t end) {
    for (int32_t y = begin; y < end; ++y) {
      float* out = &result[size_t(y) * targetW];
      for (int32_t x = 0; x < targetW; ++x) {
        out[x] = alongColumns(y, [&](int32_t k) { return across[size_t(k) * targetW + size_t(x)]; });
      }
    }
  });
  // The source may be this same image, so its size and pixels stay untouched until both passes
  // have read them.
  destination.width = targetW;
  destination.height = targetH;
  destination.pixels = std::move(result);
}

}  // namespace trla
