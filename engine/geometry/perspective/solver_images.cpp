#include "geometry/perspective/solver_images.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"

namespace trla {
namespace {

/// One pass along lines of `count` samples, `stride` apart, of which there are `lines`, `lineStep` apart.
void ResizeLines(const float* src, int32_t srcCount, float* dst, int32_t dstCount, int32_t lines, size_t srcStride,
                 size_t dstStride, size_t srcLineStep, size_t dstLineStep) {
  const float f = float(dstCount) / float(srcCount);
  for (int32_t line = 0; line < lines; ++line) {
    const float* in = src + line * srcLineStep;
    float* out = dst + line * dstLineStep;
    for (int32_t i = 0; i < dstCount; ++i) {
      float value;
      if (f > 1) {
        const float x = float(i) / f;
        const int32_t l = int32_t(x);
        const int32_t r = std::min(l + 1, srcCount - 1);
        const float t = x - float(l);
        value = t * in[r * srcStride] + (1 - t) * in[l * srcStride];
      } else if (f < 1) {
        const float c = float(i) / f;
        const int32_t first = std::max(int32_t(float(i - 1) / f + 0.5f), 0);
        const int32_t last = std::min(int32_t(float(i + 1) / f + 0.5f), srcCount - 1);
        float sum = 0, weights = 0;
        for (int32_t k = first; k <= last; ++k) {
          const float weight = 1 - std::abs((float(k) - c) * f);
          sum += weight * in[k * srcStride];
          weights += weight;
        }
        value = first > last ? 0 : sum / (weights == 0 ? 1 : weights);
      } else {
        value = in[i * srcStride];
      }
      out[i * dstStride] = value;
    }
  }
}

}  // namespace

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
  constexpr float kScale = 0x10001p-32f;
  std::ranges::transform(samples, destination.pixels.begin(), [](uint16_t v) { return float(v) * kScale; });
}

void ResizeGray(const GrayImage& source, GrayImage& destination, float factor) {
  const int32_t w = source.width, h = source.height;
  int32_t targetW, targetH;
  if (factor != 0) {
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
  if (w <= 0 || h <= 0 || targetW == 0 || targetH == 0) {
    destination.width = targetW;
    destination.height = targetH;
    destination.pixels.assign(size_t(targetW) * targetH, 0.0f);
    return;
  }
  std::vector<float> across(size_t(targetW) * h);
  ResizeLines(source.pixels.data(), w, across.data(), targetW, h, 1, 1, size_t(w), size_t(targetW));
  std::vector<float> result(size_t(targetW) * targetH);
  ResizeLines(across.data(), h, result.data(), targetH, targetW, size_t(targetW), size_t(targetW), 1, 1);
  destination.width = targetW;
  destination.height = targetH;
  destination.pixels = std::move(result);
}

}  // namespace trla
