/*
 * Measures the mean colour of the unclipped pixels, turns it into a white and limits the result. A
 * pipe hands tiles to an observer, kernels sum the channels of a tile, and the totals become a
 * neutral for the colour spec of the profile. The white is then made warmer, softened if the
 * measurement was weighted, and clamped by limits that differ between raw and finished pictures.
 * Tiles can arrive on several threads, so shared totals change under a mutex. The negative's
 * caches keep the results.
 */
#include "stages/automatic/auto_white.h"

#include <algorithm>
#include <mutex>
#include <numeric>

#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "kernels/color/white_balance.h"
#include "negative/engine_negative.h"
#include "negative/profiles/color_spec.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/range.h"
#include "settings/adjust/white_balance.h"
#include "stages/automatic/analysis.h"

namespace {

// 64511 of 65535, or about 98.4 % of full scale. A pixel whose largest channel reaches this is
// passed over when the brightest is sought.
constexpr uint32_t kClipLevel = 0xFBFF;
constexpr int32_t kFullSizeMode = 0, kWeightedMode = 1;

using Sums = ChannelSums<kMaxColorPlanes>;

// Runs one level of the picture through the stages still pending for it, so that `observer` sees
// the levels that come out of them. The observer needs its own locking.
void Measure(zv_host& host, const zv_negative& negative, uint32_t level, zv_tile_observer observer) {
  const dng_image& image = *negative.LevelImage(level);
  zv_pipe pipe("CalculateAutoWhite");
  AppendStage_GetImage(pipe, image);
  double black = negative.Stage3BlackLevelNormalized();
  bool pin = negative.IsStage3Float();
  AppendPendingStages(pipe, black, pin, image.Planes());
  AppendStage_Observer(pipe, image.Planes(), std::move(observer));
  pipe.PrepareAndRun(host, negative.LevelBounds(level));
}

/// Adds up what `sumTile` finds in each tile.
template <typename SumTile>
Sums SumOverLevel(zv_host& host, const zv_negative& negative, uint32_t level, SumTile sumTile) {
  std::mutex mutex;
  Sums total{};
  Measure(host, negative, level, [&](StackView<const uint16_t> tile, AreaSize size) {
    // The summing runs outside the lock, so threads wait for each other just for the short
    // addition below. Channels that the kernel does not return stay 0 in the total.
    const auto sums = sumTile(tile, size);
    const std::lock_guard lock(mutex);
    for (size_t k = 0; k < sums.size(); ++k) total[k] += sums[k];
  });
  return total;
}

uint16_t BrightestUnclipped(zv_host& host, const zv_negative& negative, uint32_t level) {
  std::mutex mutex;
  // Starts at 1 and not 0, because the caller divides by the result even if no pixel qualifies.
  uint16_t brightest = 1;
  Measure(host, negative, level, [&](PlaneSet<const uint16_t, 3> tile, AreaSize size) {
    uint16_t found = 0;
    for (uint32_t row = 0; row < size.fRows; ++row) {
      for (uint32_t col = 0; col < size.fCols; ++col) {
        const uint16_t largest = std::ranges::max(tile.Load(row, col));
        if (largest < kClipLevel) found = std::max(found, largest);
      }
    }
    const std::lock_guard lock(mutex);
    brightest = std::max(brightest, found);
  });
  return brightest;
}

Sums SumColors(zv_host& host, const zv_negative& negative, uint32_t level, bool weighted) {
  const auto sum = [&](auto kernel, auto... args) {
    return SumOverLevel(host, negative, level, [=](StackView<const uint16_t> tile, AreaSize size) {
      return kernel(tile, size, kClipLevel, args...);
    });
  };
  if (negative.ColorChannels() == 4) return sum(gWhiteBalanceKernels.SumUnclipped4Planes16);
  Require(negative.ColorChannels() == 3);
  if (weighted) {
    // Scales the brightest unclipped level to 1, which takes an extra pass over the level before
    // the sum.
    const float scale = 1.0f / BrightestUnclipped(host, negative, level);
    // If no pixel gets any weight, the sums are all 0 and the plain sum below takes over.
    if (const Sums sums = sum(gWhiteBalanceKernels.SumUnclippedNeutralWeighted16, scale); sums != Sums{}) return sums;
  }
  return sum(gWhiteBalanceKernels.SumUnclipped16);
}

/// Leaves the picture a little warmer than neutral.
double Warmer(double temperature, double mireds) { return 1e6 / (1e6 / temperature - mireds); }

TemperatureTint WithinIncrements(TemperatureTint white, double temperature, double tint) {
  return {Clamp(white.temperature, IncrementalTemperatureToTemperature(-temperature),
                IncrementalTemperatureToTemperature(temperature)),
          Clamp(white.tint, IncrementalTintToTint(-tint), IncrementalTintToTint(tint))};
}

/// The larger a cast, the likelier that some of it is meant.
TemperatureTint Softened(TemperatureTint white) {
  // The divisor is at least 1 for either sign, so the sign is kept and the result nears 75 or -40
  // without reaching it. An increment of 75 becomes 37.5, 100 becomes about 43, and -40 becomes
  // -20.
  const auto soften = [](double increment) { return increment / (1 + increment / (increment < 0 ? -40 : 75)); };
  white = WithinIncrements(white, 100, 100);
  return {IncrementalTemperatureToTemperature(soften(TemperatureToIncrementalTemperature(white.temperature))),
          IncrementalTintToTint(soften(TintToIncrementalTint(white.tint)))};
}

// The profile and the mode both change the result, so both are in the key.
struct AutoWhiteEntry : zv_keyed_entry<std::pair<dng_camera_profile_id, int32_t>, dng_xy_coord> {};
struct DefaultAutoWhiteEntry : zv_once_entry<dng_xy_coord> {};

}  // namespace

dng_xy_coord CalculateAutoWhite(zv_host& host, const zv_negative& negative, const dng_camera_profile_id& profile,
                                int32_t mode) {
  Require(negative.FullImage() != nullptr);
  if (!negative.IsColor()) return D50_xy();
  const bool finished = negative.IsOutputReferred();
  const bool weighted = finished && negative.ColorChannels() == 3 && mode == kWeightedMode;
  const Sums sums = SumColors(host, negative, mode == kFullSizeMode ? 0 : AnalysisLevel(negative), weighted);
  // The 64-bit start value makes the additions 64-bit. A total of 0, as when no pixel is usable,
  // has to be caught before the division below.
  const auto total = static_cast<double>(std::accumulate(sums.begin(), sums.end(), uint64_t{0}));
  if (total == 0) return D50_xy();

  dng_vector neutral(negative.ColorChannels());
  // Shares of the total, so they add up to 1: sums of 200, 400 and 200 give 0.25, 0.5 and 0.25.
  for (uint32_t k = 0; k < neutral.Count(); ++k) neutral[k] = static_cast<double>(sums[k]) / total;
  TemperatureTint white = XYToTemperatureTint(negative.MakeColorSpec(profile)->WhiteForNeutral(neutral));

  // Bluer light than this is beyond every limit below, and would be shifted past infinity.
  constexpr double kHottest = 40000;
  // At 5000 K, 20 mireds less is 180 instead of 200, or about 5556 K. At the cap of 40000 K, 25
  // mireds become 5, which is still finite; at 50000 K nothing would be left to divide by.
  white.temperature = Warmer(std::min(white.temperature, kHottest), weighted ? 5 : 20);
  if (weighted) white = Softened(white);
  // A finished picture may move by 50 and 25 increments either way from its present white, while a
  // raw one is held to absolute limits. After softening, the tint limit can still bite: 100
  // softened to 43 ends at 25.
  white = finished ? WithinIncrements(white, 50, 25)
                   : TemperatureTint{Clamp(white.temperature, 2850, 7500), Clamp(white.tint, 0, 30)};
  return SnapWhiteBalanceXY(TemperatureTintToXY(white.temperature, white.tint),
                            finished ? WhiteBalanceScale::kRelative : WhiteBalanceScale::kAbsolute);
}

dng_xy_coord GetAutoWhite(zv_host& host, const zv_negative& negative, const dng_camera_profile_id& profile) {
  const int32_t mode = negative.AutoWhiteMode();
  return negative.RenderCaches().Run<AutoWhiteEntry>([&](AutoWhiteEntry& entry) {
    entry.Update({profile, mode}, [&] { return CalculateAutoWhite(host, negative, profile, mode); });
    return entry.Value();
  });
}

dng_xy_coord GetDefaultAutoWhite(zv_host& host, const zv_negative& negative) {
  if (negative.IsOutputReferred()) return D50_xy();
  // No key is needed, as neither a chosen profile nor the negative's mode goes in.
  return negative.RenderCaches().Once<DefaultAutoWhiteEntry>(
      [&] { return CalculateAutoWhite(host, negative, {}, kFullSizeMode); });
}
