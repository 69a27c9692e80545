#include "geometry/aberration/auto_ca_encoding.h"

#include <array>
#include <cmath>
#include <span>

#include "foundation/core/scalar.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "render/stages/function_ids.h"

namespace {

constexpr double kA = 0x1p-14;
const double kU = -std::log(kA);
constexpr int32_t kRowsPerBlock = 64;

/// A block's planes, one after another.
template <typename Sample>
struct PlanarBlock {
  const Sample* fSamples;
  size_t fPixels;
};

/// Adds the pixels whose every plane lies below `clip` to `sums`, in their order, and gives their count. `value` makes
/// a sample what the image gives as a float.
template <uint32_t kPlanes, typename Sample>
uint64_t AddUnclipped(PlanarBlock<Sample> block, auto value, float clip, std::span<double> sums) {
  std::array<double, kPlanes> added{};
  for (uint32_t p = 0; p < kPlanes; ++p) added[p] = sums[p];
  uint64_t count = 0;
  for (size_t pixel = 0; pixel < block.fPixels; ++pixel) {
    std::array<float, kPlanes> values;
    bool usable = true;
    for (uint32_t p = 0; p < kPlanes; ++p) {
      values[p] = value(block.fSamples[p * block.fPixels + pixel]);
      usable &= values[p] < clip;
    }
    if (!usable) continue;
    for (uint32_t p = 0; p < kPlanes; ++p) added[p] += values[p];
    ++count;
  }
  for (uint32_t p = 0; p < kPlanes; ++p) sums[p] = added[p];
  return count;
}

/// The pixels of a tile below the clip level, block by block: their count, and their sums added to `sums`.
template <typename Sample>
uint64_t SumUnclipped(const dng_image& image, const dng_rect& tile, PixelType type, auto value, float clip,
                      std::span<double> sums) {
  const uint32_t planes = image.Planes();
  std::vector<Sample> samples;
  uint64_t count = 0;
  for (int32_t top = tile.t; top < tile.b; top += kRowsPerBlock) {
    const dng_rect block(top, tile.l, std::min(top + kRowsPerBlock, tile.b), tile.r);
    const auto pixels = size_t(block.PixelCount());
    samples.resize(pixels * planes);
    dng_pixel_buffer buffer(block, 0, planes, type, PlanarConfiguration::kPlanar, samples.data());
    image.Get(buffer);
    const PlanarBlock<Sample> read{samples.data(), pixels};
    // Only pixels of one, three or four planes count.
    switch (planes) {
      case 1: count += AddUnclipped<1>(read, value, clip, sums); break;
      case 3: count += AddUnclipped<3>(read, value, clip, sums); break;
      case 4: count += AddUnclipped<4>(read, value, clip, sums); break;
      default: break;
    }
  }
  return count;
}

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
    std::vector<double> sums(planes, 0);
    // Levels are read as they are and made floats as the image would make them, which halves what is copied.
    const float scale = 1.0f / static_cast<float>(PixelRange(PixelType::kUint16));
    const uint64_t count =
        levels16 ? SumUnclipped<uint16_t>(
                       image, tile, PixelType::kUint16,
                       [scale](uint16_t level) { return static_cast<float>(level) * scale; }, clip, sums)
                 : SumUnclipped<float>(image, tile, PixelType::kFloat, [](float sample) { return sample; }, clip, sums);
    dng_vector mean(planes);
    for (uint32_t p = 0; p < planes; ++p) mean[p] = sums[p] / std::max(double(count), 1e-8);
    result.fMeans[index] = mean;
    result.fFractions[index] = std::min(double(count) / double(tile.PixelCount()), 1.0);
  });
  return result;
}
