#include "stages/effects/grain_texture.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "kernels/tone/grain.h"
#include "negative/engine_negative.h"
#include "render/cache/cache_image.h"
#include "render/cache/key.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/resample/box_reduce.h"
#include "settings/effects/grain_params.h"
#include "stages/detail/area_filters.h"

namespace {

/// Takes the place of a random generator: a row of noise is a run of the one table, from a place found in the other.
class GrainNoiseTables {
 public:
  static constexpr size_t kSize = 65536;

  static const GrainNoiseTables& Get() {
    static const GrainNoiseTables tables;
    return tables;
  }

  std::span<const int16_t, kSize> Noise() const { return fNoise; }

  /// The place in the noise that is chosen by any number.
  uint16_t Scatter(uint32_t number) const { return fPlaces[number % kSize]; }

  void CopyNoise(uint16_t place, std::span<int16_t> row) const {
    for (size_t from = place; !row.empty(); from = 0) {
      const size_t count = std::min(row.size(), kSize - from);
      std::copy_n(&fNoise[from], count, row.begin());
      row = row.subspan(count);
    }
  }

 private:
  static constexpr double kSigma = 0.1;

  GrainNoiseTables() {
    // The minimal standard generator of Park and Miller, and the Box-Muller transform.
    uint64_t state = 0xDEADBEEF;
    const auto next = [&] { return state = state * 16807 % 0x7FFFFFFF; };
    const auto uniform = [&] { return static_cast<float>(next() & 0x0FFFFFFF) * 0x1p-28f; };
    for (size_t i = 0; i < kSize; ++i) {
      const float radial = uniform(), angular = uniform();
      const float normal =
          radial > 0 ? static_cast<float>(std::sqrt(-2.0 * std::log(radial)) * std::cos(6.2831855f * angular)) : 0;
      // The level is narrowed to single precision before it is scaled to 16 bits, which some entries depend on.
      const float level = static_cast<float>(normal * kSigma + 0.5);
      fNoise[i] = static_cast<int16_t>(
          std::clamp(TruncateTo<int32_t>(level * float(UINT16_MAX) + 0.5f) - 32768, INT16_MIN, INT16_MAX));
      fPlaces[i] = static_cast<uint16_t>(next());
    }
  }

  std::array<int16_t, kSize> fNoise;
  std::array<uint16_t, kSize> fPlaces;
};

/// A source without bounds. Smooth grain is the difference of two blurs of one noise, and rough grain a single blur of
/// another.
class zv_stage_grain final : public zv_pipe_stage {
 public:
  explicit zv_stage_grain(const zv_grain_params& grain)
      : zv_pipe_stage({.fPlanes = 1, .fSupports16 = Samples16::kSigned}),
        fSeed(grain.fSeed),
        fFine(grain.fRadius1),
        fCoarse(grain.fRadius2),
        fRough(grain.fRadius3),
        fRecipe{.fBandScale = static_cast<float>(0.5 / std::max(fFine.CentrePair() - fCoarse.CentrePair(), 0x1p-14)),
                .fPlainScale = static_cast<float>(1 / fRough.CentrePair()),
                .fMix = static_cast<float>(grain.fFrequency)} {}

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    const dng_rect noiseArea = area.Padded(std::max({fFine.Radius(), fCoarse.Radius(), fRough.Radius()}));
    zv_pipe_buffer_16 scratch = worker.Scratch16(noiseArea, 3, /*isSigned=*/true);
    FillNoise(scratch, noiseArea);

    const StackView<int16_t> noise = scratch.Signed(area);
    const AreaSize size = SizeOf(area);
    SeparableBlur16(worker, noise[1], noise[0], size, fFine.fTaps16);
    SeparableBlur16(worker, noise[1], noise[1], size, fCoarse.fTaps16);
    SeparableBlur16(worker, noise[2], noise[2], size, fRough.fTaps16);
    gGrainKernels.SynthesizeGrain16(noise, buffer.Signed(area)[0], size, fRecipe);
  }

 private:
  /// Fills planes 1 and 2.
  void FillNoise(zv_pipe_buffer_16& scratch, const dng_rect& area) const {
    const GrainNoiseTables& tables = GrainNoiseTables::Get();
    for (int32_t row = area.t; row < area.b; ++row) {
      uint16_t place = tables.Scatter(static_cast<uint32_t>(row));
      if (fSeed != 0) place = tables.Scatter(place + fSeed);
      for (const uint32_t plane : {1, 2}) {
        tables.CopyNoise(static_cast<uint16_t>(place + area.l), {scratch.Pixel<int16_t>(row, area.l, plane), area.W()});
        place = tables.Scatter(place);
      }
    }
  }

  uint32_t fSeed;
  zv_gaussian_kernel fFine, fCoarse, fRough;
  GrainRecipe fRecipe;
};

/// From level 1 on, as far as the negative has levels.
using ReducedGrain = std::array<std::shared_ptr<const dng_image>, zv_negative::kLevelCount>;

struct GrainEntry : zv_keyed_entry<dng_fingerprint, ReducedGrain> {};

/// Even the smallest level is the mean of all the full-size grain, so all are made at once, and on all threads.
ReducedGrain ComputeGrainBuffer(zv_host& host, const zv_negative& negative, const zv_grain_params& grain) {
  ReducedGrain levels;
  for (uint32_t level = 1; negative.HasLevel(level); ++level) {
    zv_pipe pipe("ComputeGrainBuffer");
    if (level == 1) {
      pipe.Append<zv_stage_grain>(grain);
    } else {
      AppendStage_GetImage(pipe, *levels[level - 1]);
    }
    AppendStage_BoxReduce(pipe, {2, 2}, 1);
    auto image = MakeImage(host, negative.LevelBounds(level), 1, PixelType::kUint16);
    AppendStage_PutImage(pipe, *image, Dither::kOff);
    pipe.PrepareAndRun(host, image->Bounds());
    levels[level] = std::move(image);
  }
  return levels;
}

}  // namespace

/// The texture depends on the picture only through its size, which its identity settles.
dng_fingerprint GrainTextureKey(const zv_negative& negative, const zv_adjust_params& adjust) {
  const zv_grain_params grain(adjust, negative.OriginalFinalSize(), GrainKind::kNoiseTables, {});
  static const uint32_t kKind = AssignCacheKindID();
  return CacheKey(kKind, negative.UniqueID(), grain.fSeed, grain.fRadius1, grain.fFrequency);
}

std::shared_ptr<const dng_image> GetGrainImage(zv_host& host, const zv_negative& negative,
                                               const zv_adjust_params& adjust, uint32_t level) {
  const zv_grain_params grain(adjust, negative.OriginalFinalSize(), GrainKind::kNoiseTables, {});
  const dng_fingerprint key = GrainTextureKey(negative, adjust);
  if (level > 0) {
    return negative.RenderCaches().Run<GrainEntry>([&](GrainEntry& entry) {
      entry.Update(key, [&] { return ComputeGrainBuffer(host, negative, grain); });
      return entry.Value().at(level);
    });
  }

  // At full size, only what a render shows is made.
  auto pipe = std::make_unique<zv_pipe>("GrainTexture");
  pipe->Append<zv_stage_grain>(grain);
  return MakeCacheImage(std::move(pipe), {.fBounds = dng_rect(negative.LevelBounds(0).Size())}, key);
}

std::span<const int16_t, 65536> GrainNoise() { return GrainNoiseTables::Get().Noise(); }
