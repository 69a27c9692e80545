#include "geometry/aberration/auto_ca_encoding.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "foundation/core/clones.h"
#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "render/stages/function_ids.h"

namespace {

constexpr double kA = 0x1p-14;
const double kU = -std::log(kA);
/// Float samples are added as integers of this unit, which keeps the sums exact in any order. They are held within
/// kFixedLimit first, so that the sums of a tile of up to 2^19 pixels cannot overflow; the encoded values of a usable
/// pixel lie far within it.
constexpr double kFixedUnit = 0x1p32;
constexpr float kFixedLimit = 4096;
/// A row's sums are taken in pieces of this many pixels, whose 16-bit levels add up within 32 bits.
constexpr uint32_t kRunPixels = 4096;

/// Adds the pixels of a run whose every plane lies `below` the clip level to `sums`, and gives their count. `value`
/// makes a sample what is summed.
template <uint32_t kPlanes, typename Sum, typename Sample>
[[gnu::always_inline]] inline Sum AddUnclipped(const Sample* const* planes, uint32_t count, auto below, auto value,
                                               std::span<int64_t> sums) {
  std::array<const Sample*, kPlanes> samples;
  for (uint32_t p = 0; p < kPlanes; ++p) samples[p] = planes[p];
  std::array<Sum, kPlanes> added{};
  Sum usable = 0;
  for (uint32_t x = 0; x < count; ++x) {
    // A mask of all ones for a pixel that counts, so that the loop has no branch and becomes vectors.
    Sum counts = 1;
    for (uint32_t p = 0; p < kPlanes; ++p) counts &= Sum(below(samples[p][x]));
    const Sum mask = Sum(0) - counts;
    for (uint32_t p = 0; p < kPlanes; ++p) added[p] += value(samples[p][x]) & mask;
    usable += counts;
  }
  for (uint32_t p = 0; p < kPlanes; ++p) sums[p] += int64_t(added[p]);
  return usable;
}

/// Only pixels of one, three or four planes count.
template <typename Sum, typename Sample>
[[gnu::always_inline]] inline Sum AddUnclippedPlanes(std::span<const Sample* const> samples, uint32_t count, auto below,
                                                     auto value, std::span<int64_t> sums) {
  switch (samples.size()) {
    case 1: return AddUnclipped<1, Sum>(samples.data(), count, below, value, sums);
    case 3: return AddUnclipped<3, Sum>(samples.data(), count, below, value, sums);
    case 4: return AddUnclipped<4, Sum>(samples.data(), count, below, value, sums);
    default: return 0;
  }
}

// The 16-bit runs gain from the wider vectors; their sums are integers, the same in either form.

AVX2_CLONES
uint32_t AddUnclippedSigned16(std::span<const int16_t* const> samples, uint32_t count, int16_t clip,
                              std::span<int64_t> sums) {
  return AddUnclippedPlanes<uint32_t>(
      samples, count, [clip](int16_t sample) { return sample < clip; },
      [](int16_t sample) { return uint32_t(int32_t(sample) - INT16_MIN); }, sums);
}

AVX2_CLONES
uint32_t AddUnclippedUnsigned16(std::span<const uint16_t* const> samples, uint32_t count, uint16_t clip,
                                std::span<int64_t> sums) {
  return AddUnclippedPlanes<uint32_t>(
      samples, count, [clip](uint16_t level) { return level < clip; }, [](uint16_t level) { return uint32_t(level); },
      sums);
}

int64_t AddUnclippedFloats(std::span<const float* const> samples, uint32_t count, float clip, std::span<int64_t> sums) {
  return AddUnclippedPlanes<int64_t>(
      samples, count, [clip](float sample) { return sample < clip; },
      [](float sample) { return int64_t(double(Clamp(sample, -kFixedLimit, kFixedLimit)) * kFixedUnit); }, sums);
}

/// The rows of `area` in the planes of `buffer`, in runs through `addRun`.
template <typename Sample>
int64_t AddArea(const zv_pipe_buffer& buffer, const dng_rect& area, uint32_t planes, auto addRun,
                std::span<int64_t> sums) {
  int64_t count = 0;
  std::array<const Sample*, zv_stage_non_clip_means::kMostPlanes> samples{};
  for (int32_t row = area.t; row < area.b; ++row) {
    for (int32_t left = area.l; left < area.r; left += int32_t(kRunPixels)) {
      for (uint32_t p = 0; p < planes; ++p) samples[p] = buffer.ConstPixel<Sample>(row, left, p);
      const auto pixels = uint32_t(std::min(area.r - left, int32_t(kRunPixels)));
      count += int64_t(addRun(std::span<const Sample* const>(samples.data(), planes), pixels, sums));
    }
  }
  return count;
}

/// The indices of the edges between which `start` and `end` lie: the tiles along an axis that meet them.
std::pair<size_t, size_t> TilesAlong(const std::vector<int32_t>& edges, int32_t start, int32_t end) {
  const auto first = std::upper_bound(edges.begin(), edges.end() - 1, start) - edges.begin();
  const auto last = std::lower_bound(edges.begin(), edges.end() - 1, end) - edges.begin();
  return {size_t(std::max<ptrdiff_t>(first - 1, 0)), size_t(std::max<ptrdiff_t>(last, 0))};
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

zv_stage_non_clip_means::zv_stage_non_clip_means(uint32_t planes, std::vector<dng_rect> tiles, int32_t rows,
                                                 int32_t cols, double clipLevel, bool isFloat)
    : zv_pipe_stage({.fPlanes = planes,
                     .fSupports16 = isFloat ? Samples16::kNone : Samples16::kEither,
                     .fSupports32 = isFloat,
                     .fRangeMode = isFloat ? RangeMode::kAnyToAny : RangeMode::kUnitToUnit}),
      fTiles(std::move(tiles)),
      fClip16(uint16_t(Clamp(std::round(clipLevel * 65535), 0.0, 65535.0))),
      fClip32(float(clipLevel)) {
  Require(rows > 0 && cols > 0 && fTiles.size() == size_t(rows) * size_t(cols), "Mismatch num tiles.");
  for (int32_t r = 0; r < rows; ++r) fRowEdges.push_back(fTiles[size_t(r) * size_t(cols)].t);
  fRowEdges.push_back(fTiles.back().b);
  for (int32_t c = 0; c < cols; ++c) fColEdges.push_back(fTiles[size_t(c)].l);
  fColEdges.push_back(fTiles.back().r);
}

void zv_stage_non_clip_means::Prepare(const zv_stage_setup& setup) {
  fLevels16 = setup.fBufferType == BufferType::k16;
  fSums.assign(setup.fThreadCount, std::vector<TileSums>(fTiles.size(), TileSums{}));
}

template <typename Sample>
void zv_stage_non_clip_means::Accumulate(const zv_pipe_worker& worker, const zv_pipe_buffer& buffer,
                                         const dng_rect& area, auto addRun) {
  std::vector<TileSums>& sums = fSums.at(worker.Index());
  const auto [firstRow, endRow] = TilesAlong(fRowEdges, area.t, area.b);
  const auto [firstCol, endCol] = TilesAlong(fColEdges, area.l, area.r);
  const size_t cols = fColEdges.size() - 1;
  // Other plane counts add nothing.
  const uint32_t planes = fPlanes <= kMostPlanes ? fPlanes : 0;
  for (size_t r = firstRow; r < endRow; ++r) {
    for (size_t c = firstCol; c < endCol; ++c) {
      const dng_rect part = fTiles[r * cols + c] & area;
      if (part.IsEmpty()) continue;
      TileSums& tile = sums[r * cols + c];
      tile.back() += AddArea<Sample>(buffer, part, planes, addRun, std::span<int64_t>(tile.data(), kMostPlanes));
    }
  }
}

void zv_stage_non_clip_means::Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer,
                                               const dng_rect& area) {
  if (buffer.IsSigned()) {
    Accumulate<int16_t>(worker, buffer, area,
                        [clip = int16_t(fClip16 ^ kSignBit16)](auto samples, auto count, auto sums) {
                          return AddUnclippedSigned16(samples, count, clip, sums);
                        });
  } else {
    Accumulate<uint16_t>(worker, buffer, area, [clip = fClip16](auto samples, auto count, auto sums) {
      return AddUnclippedUnsigned16(samples, count, clip, sums);
    });
  }
}

void zv_stage_non_clip_means::Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer,
                                               const dng_rect& area) {
  Accumulate<float>(worker, buffer, area, [clip = fClip32](auto samples, auto count, auto sums) {
    return AddUnclippedFloats(samples, count, clip, sums);
  });
}

zv_tile_means zv_stage_non_clip_means::GetResults() const {
  const auto planes = std::min(fPlanes, kMostPlanes);
  const double unit = fLevels16 ? 1.0 / 65535 : 1 / kFixedUnit;
  zv_tile_means result;
  for (size_t t = 0; t < fTiles.size(); ++t) {
    TileSums total{};
    for (const std::vector<TileSums>& thread : fSums) {
      for (size_t k = 0; k < total.size(); ++k) total[k] += thread[t][k];
    }
    const auto count = double(total.back());
    dng_vector mean(fPlanes);
    for (uint32_t p = 0; p < planes; ++p) mean[p] = double(total[p]) / std::max(count, 1e-8) * unit;
    result.fMeans.push_back(mean);
    result.fFractions.push_back(std::min(count / double(fTiles[t].PixelCount()), 1.0));
  }
  return result;
}
