#include "geometry/aberration/auto_ca_encoding.h"

#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "render/stages/function_ids.h"

namespace {

constexpr double kA = 0x1p-14;
const double kU = -std::log(kA);
constexpr int32_t kRowsPerBlock = 64;

}  // namespace

const zv_function_log_encode_auto_ca& zv_function_log_encode_auto_ca::Get() {
  // Never destroyed: renders may still be running as the process exits.
  static const auto& function = *[] {
    const auto* made = new zv_function_log_encode_auto_ca;
    RegisterFunctionID(*made, FunctionID::kEncodeAutoCALog);
    return made;
  }();
  return function;
}

double zv_function_log_encode_auto_ca::Evaluate(double x) const { return (std::log((1 - kA) * x + kA) + kU) / kU; }

double zv_function_log_encode_auto_ca::EvaluateInverse(double y) const {
  return (std::exp(kU * y - kU) - kA) / (1 - kA);
}

zv_tile_means ComputeNonClippedTileMeans(dng_host& host, const dng_image& image, const std::vector<dng_rect>& tiles,
                                         double clipLevel) {
  const uint32_t planes = image.Planes();
  const bool levels16 = image.GetPixelType() == PixelType::kUint16;
  const float clip = levels16 ? float(Clamp(std::round(clipLevel * 65535), 0.0, 65535.0) / 65535) : float(clipLevel);
  zv_tile_means result{std::vector<dng_vector>(tiles.size()), std::vector<double>(tiles.size())};
  // Each tile on a thread of its own, its pixels in their order: the same sums on any number of threads.
  ParallelFor(host, uint32_t(tiles.size()), [&](uint32_t index, uint32_t) {
    const dng_rect& tile = tiles[index];
    std::vector<float> samples;
    std::vector<double> sums(planes, 0);
    uint64_t count = 0;
    for (int32_t top = tile.t; top < tile.b; top += kRowsPerBlock) {
      const dng_rect block(top, tile.l, std::min(top + kRowsPerBlock, tile.b), tile.r);
      samples.resize(size_t(block.PixelCount()) * planes);
      dng_pixel_buffer buffer(block, 0, planes, PixelType::kFloat, PlanarConfiguration::kInterleaved, samples.data());
      image.Get(buffer);
      for (size_t pixel = 0; pixel < size_t(block.PixelCount()); ++pixel) {
        const float* values = &samples[pixel * planes];
        bool usable = planes == 1 || planes == 3 || planes == 4;
        for (uint32_t p = 0; p < planes; ++p) usable &= values[p] < clip;
        if (!usable) continue;
        for (uint32_t p = 0; p < planes; ++p) sums[p] += values[p];
        ++count;
      }
    }
    dng_vector mean(planes);
    for (uint32_t p = 0; p < planes; ++p) mean[p] = sums[p] / std::max(double(count), 1e-8);
    result.fMeans[index] = mean;
    result.fFractions[index] = std::min(double(count) / double(tile.PixelCount()), 1.0);
  });
  return result;
}
