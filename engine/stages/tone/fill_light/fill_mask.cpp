/*
 * Builds and caches the mask of surrounding brightness that steers fill light. The full-size
 * picture is reduced to one gray plane while its histogram is counted, then stretched and encoded
 * through a table, blurred, and halved into a pyramid. GetFillLightCacheImage keeps all levels of
 * one build under a single key, and the public functions either fill that cache or warp one level
 * to the geometry of the render.
 */
#include "stages/tone/fill_light/fill_mask.h"

#include <algorithm>
#include <numeric>
#include <ranges>

#include "foundation/color/color_space.h"
#include "foundation/host/engine_host.h"
#include "kernels/color/camera.h"
#include "negative/engine_negative.h"
#include "negative/profiles/color_spec.h"
#include "render/cache/image_spec.h"
#include "render/cache/key.h"
#include "render/context/level_geometry.h"
#include "render/context/source_images.h"
#include "render/operations/mapping.h"
#include "render/pipe/image_stages.h"
#include "render/pyramid/box_pyramid.h"
#include "render/stages/range.h"
#include "stages/detail/bilateral_filter.h"
#include "stages/statistics/histogram.h"
#include "stages/tone/curves.h"
#include "stages/tone/scene_pipe.h"

namespace {

constexpr size_t kLevels16 = 65536;
constexpr double kWhite16 = kLevels16 - 1;

/// The luminance of the camera's colours under a D50 white, each clipped after it has been balanced.
template <size_t kChannels>
class zv_stage_CameraToGray final : public zv_pipe_stage {
 public:
  // Ranks the channels by rising camera white, which is falling multiplier. For whites of 0.5, 1
  // and 0.8 the order is 0, 2, 1 and the multipliers, with 4096 as one, are 8192 and 5120.
  explicit zv_stage_CameraToGray(const dng_color_spec& spec)
      : zv_pipe_stage({.fPlanes = 1, .fSupports16 = Samples16::kUnsigned}) {
    constexpr double kOne = 4096;
    const dng_vector& white = spec.CameraWhite();
    const dng_matrix toGray = dng_space_Gray_Linear::Get().MatrixFromPCS() * spec.CameraToXYZD50();
    std::iota(fOrder.begin(), fOrder.end(), 0);
    std::ranges::stable_sort(fOrder, {}, [&](uint32_t channel) { return white[channel]; });
    for (size_t rank = 0; rank < kChannels; ++rank) {
      const uint32_t channel = fOrder[rank];
      // Each weight carries the channel's white, which cancels the multiplier. Unclipped colours
      // thus give the plain luminance, and balancing matters only for where they clip.
      fParams.fWeights[rank] = RoundTo<int16_t>(kOne * toGray[0][channel] * white[channel]);
      if (rank + 1 < kChannels) fParams.fWhiteBalance[rank] = RoundTo<int16_t>(kOne / white[channel]);
    }
  }

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    // The gray result goes to plane 0, which is also one of the inputs, while fOrder hands the
    // planes to the kernel in the order of the weights.
    const StackView<uint16_t> image = buffer.Unsigned(area);
    PlaneSet<const uint16_t, kChannels> sorted{.fRowStep = image.fRowStep};
    for (size_t rank = 0; rank < kChannels; ++rank) sorted.fData[rank] = image[fOrder[rank]].fData;
    if constexpr (kChannels == 3) {
      gCameraKernels.ABCtoGray16(sorted, image[0], SizeOf(area), fParams);
    } else {
      gCameraKernels.ABCDtoGray16(sorted, image[0], SizeOf(area), fParams);
    }
  }

 private:
  std::array<uint32_t, kChannels> fOrder;  ///< By falling multiplier; the last is 1.
  CameraToGrayParams<kChannels> fParams;
};

void AppendGrayStages(zv_pipe& pipe, const zv_negative& negative, const zv_params& scene) {
  double black = negative.Stage3BlackLevelNormalized();
  bool pin = negative.IsStage3Float();
  AppendPendingStages(pipe, black, pin, negative.ColorChannels());
  // A monochrome negative is gray already and needs only the pending black level and pin.
  if (!negative.IsColor()) return;
  const auto spec = negative.MakeColorSpec(scene.fAdjust.fCameraProfile);
  // Has to precede the stage, whose constructor reads the camera white and matrix. With the white
  // fixed at D50, the weights do not follow the white balance in the settings.
  spec->SetWhite(D50_xy());
  if (negative.ColorChannels() == 4) {
    pipe.Append<zv_stage_CameraToGray<4>>(*spec);
  } else {
    pipe.Append<zv_stage_CameraToGray<3>>(*spec);
  }
}

/// How many bins lie before the one in which the counts, summed in their order, reach `wanted`.
double BinsBefore(const std::ranges::forward_range auto& counts, uint64_t wanted) {
  uint64_t sum = 0;
  // The running sum lives outside the predicate, so the search must go through the bins in order.
  // Counts of 3, 0 and 5 with 4 wanted give 2. If the sum never reaches `wanted`, the result is
  // the number of bins.
  const auto reached = std::ranges::find_if(counts, [&](uint32_t count) { return (sum += count) >= wanted; });
  return static_cast<double>(std::ranges::distance(std::ranges::begin(counts), reached));
}

/// Stretches the scene's light between the levels that leave out `clipped` pixels at each end, and encodes it.
std::vector<uint16_t> StretchTable(const zv_negative& negative, const std::vector<uint32_t>& histogram,
                                   uint64_t clipped) {
  // Takes a level back through the inverse of the base tone function, so that the stretch works on
  // light and not on encoded values.
  const auto light = [&](double level) { return negative.BaseToneFunction().EvaluateInverse(level / kWhite16); };
  double low = light(BinsBefore(histogram, clipped));
  // Counting from the top gives a distance below white, hence the subtraction.
  double high = light(kWhite16 - BinsBefore(std::views::reverse(histogram), clipped));
  // A picture of a single level would divide by 0 below, so it keeps the whole range instead.
  if (!(high > low)) low = 0, high = 1;

  std::vector<uint16_t> table(kLevels16);
  for (uint32_t level = 0; level < kLevels16; ++level) {
    table[level] = RoundTo<uint16_t>(kWhite16 * EncodeSRGB(Clamp01((light(level) - low) / (high - low))));
  }
  return table;
}

std::unique_ptr<dng_image> BuildFillLightSource(zv_host& host, const zv_negative& negative, const zv_params& scene,
                                                double clippedShare) {
  const dng_rect area = negative.GetLevelBounds(0);
  auto source = MakeImage(host, area, 1, PixelType::kUint16);
  std::vector<uint32_t> histogram(kLevels16);
  const auto pipe = GetWarpedSourcePipe(host, negative, scene, zv_level_geometry(negative, 0)).fPipe;
  AppendGrayStages(*pipe, negative, scene);
  AppendGrayHistogramStage(*pipe, std::span<uint32_t, kLevels16>(histogram));
  AppendStage_PutImage(*pipe, *source, Dither::kOff);
  // The histogram and the source image are both filled by this one run, so neither may be read
  // before it.
  pipe->PrepareAndRun(host, area);

  // At least one pixel is asked for, because a count of 0 would be reached in the very first bin,
  // even an empty one, and switch the stretch off. With a share of 0.0001, 20 million pixels leave
  // out 2000 at each end.
  const auto clipped = std::max<uint64_t>(1, RoundTo<uint64_t>(static_cast<double>(area.PixelCount()) * clippedShare));
  const std::vector<uint16_t> table = StretchTable(negative, histogram, clipped);
  MapArea16(host, *source, area, std::span<const uint16_t, kLevels16>(table), 0, 1);
  return source;
}

using LevelImages = std::array<std::shared_ptr<const dng_image>, zv_negative::kLevelCount>;

LevelImages BlurFillLightSource(zv_host& host, const zv_negative& negative, const dng_image& source) {
  constexpr double kSpatialShare = 0.02, kRangeSigma = 0.2;
  const dng_rect& area = source.Bounds();
  auto blurred = MakeImage(host, area, 1, PixelType::kUint16);
  // The spatial extent follows the longer side: 6000 pixels give 120. The mask therefore covers
  // the same part of the scene at any resolution.
  BilateralFilterDownsample(host, source, *blurred, area, kSpatialShare * std::max(area.W(), area.H()), kRangeSigma);

  LevelImages levels = {std::move(blurred)};
  // Each level is made from the one before, so the blur runs only once. Entries beyond the
  // negative's last level stay null.
  for (uint32_t level = 1; negative.HasLevel(level); ++level) {
    auto half = MakeImage(host, negative.GetLevelBounds(level), 1, PixelType::kUint16);
    BuildPyramidLevel(host, *levels[level - 1], *half, {2, 2}, half->Bounds(),
                      {.fOrigin = negative.LevelBounds(level - 1).TL()});
    levels[level] = std::move(half);
  }
  return levels;
}

struct FillLightEntry : zv_keyed_entry<dng_fingerprint, LevelImages> {};

zv_level_image GetFillLightCacheImage(zv_host& host, const zv_negative& negative, const zv_params& params,
                                      uint32_t level) {
  static const uint32_t kKind = AssignCacheKindID();
  // The older versions leave out 1% of the pixels at each end, the later ones 0.01%.
  const double clippedShare = IsBeforeProcessVersion57(params.fAdjust.fProcessVersion) ? 0.01 : 0.0001;
  const zv_params scene = SceneParams(negative, params);
  const auto build = [&] {
    return BlurFillLightSource(host, negative, *BuildFillLightSource(host, negative, scene, clippedShare));
  };
  return negative.RenderCaches().Run<FillLightEntry>([&](FillLightEntry& entry) {
    // The share is part of the key because two process versions can have the same scene but need
    // different stretches. The level is not, since one build makes them all.
    entry.Update(CacheKey(kKind, SceneKey(negative, scene), clippedShare), build, params.fView.fKeepCachedEntries);
    return zv_level_image{entry.Value()[level], entry.Key()};
  });
}

}  // namespace

void PrepareFillLightCache(zv_host& host, const zv_negative& negative, const zv_params& params) {
  // Asking for level 0 is enough to build every level.
  GetFillLightCacheImage(host, negative, params, 0);
}

std::shared_ptr<const dng_image> GetWarpedFillLightCacheImage(zv_host& host, const zv_negative& negative,
                                                              const zv_params& params, const zv_level_geometry& level) {
  return GetWarpedImage(host, negative, params, level, GetFillLightCacheImage(host, negative, params, level.fLevel),
                        {.fPixelType = PixelType::kUint16, .fNonlinear = true});
}
