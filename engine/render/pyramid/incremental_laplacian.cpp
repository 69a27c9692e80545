#include "render/pyramid/incremental_laplacian.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/pyramid/pyramid.h"
#include "render/resample/resize.h"

namespace {

/// Values further from the median take the coefficients of the outermost references.
constexpr float kLargestDeviation = 20;

/// How much a reference value counts at a Gaussian value: 1 at the reference, falling to 0 at its neighbours.
struct Tent {
  float fCentre;
  float fSpacing;
  bool fIsFirst;
  bool fIsLast;

  float Weight(float value) const {
    const float low = fCentre - fSpacing;
    const float high = fCentre + fSpacing;
    const float slope = 1 / fSpacing;
    const float below = fIsFirst ? 1.0f : value >= low ? (value - low) * slope : 0.0f;
    const float above = fIsLast ? 1.0f : value < high ? (high - value) * slope : 0.0f;
    return value < fCentre ? below : value >= fCentre ? above : 0.0f;
  }
};

/// A sink. Its input is the expansion of the next level of `picture`, so their difference is a coefficient.
class zv_stage_update_pyramid final : public zv_pipe_stage {
 public:
  zv_stage_update_pyramid(const Tent& tent, const dng_image& picture, const dng_image& gaussian, dng_image& laplacian)
      : zv_pipe_stage({.fPlanes = 1, .fSupports32 = true}),
        fTent(tent),
        fPicture(picture),
        fGaussian(gaussian),
        fLaplacian(laplacian) {}

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const auto read = [&](const dng_image& image) {
      zv_pipe_buffer_32 samples = worker.Scratch32(area, 1);
      ReadArea32(image, samples);
      return samples;
    };
    zv_pipe_buffer_32 sums = read(fLaplacian);
    const auto add = [tent = fTent](float& sum, float value, float fine, float expanded) {
      const float weight = tent.Weight(value);
      sum = weight != 0 ? weight * (fine - expanded) + sum : sum;
    };
    ForEachPixel(SizeOf(area), add, sums.Samples(area)[0], read(fGaussian).Samples(area)[0],
                 read(fPicture).Samples(area)[0], buffer.Samples(area)[0]);
    WriteArea32(fLaplacian, sums);
  }

 private:
  Tent fTent;
  const dng_image& fPicture;
  const dng_image& fGaussian;
  dng_image& fLaplacian;
};

std::unique_ptr<dng_image> Remap(dng_host& host, const dng_image& image, float reference,
                                 const zv_remap_appender& appendRemap) {
  auto remapped = MakeImageLike(host, image);
  zv_pipe pipe("RenderIncremental_A");
  AppendStage_GetImage(pipe, image);
  appendRemap(pipe, reference);
  AppendStage_PutImage(pipe, *remapped);
  pipe.PrepareAndRun(host, image.Bounds(), PipeBufferType(image));
  return remapped;
}

/// Adds the weighted coefficients of one level of a remapped picture, and returns its next level.
std::unique_ptr<dng_image> RenderIncremental(dng_host& host, const dng_image& picture, const Tent& tent,
                                             const dng_image& gaussian, dng_image& laplacian) {
  auto next = GaussianReduce(host, picture);
  zv_pipe pipe("RenderIncremental_B");
  AppendStage_GetImage(pipe, *next, 1);
  AppendRectResampleStages(pipe, next->Bounds(), picture.Bounds(), 1);
  pipe.Append<zv_stage_update_pyramid>(tent, picture, gaussian, laplacian);
  pipe.PrepareAndRun(host, picture.Bounds(), PipeBufferType(picture));
  return next;
}

}  // namespace

void BuildIncrementalLaplacian(dng_host& host, const zv_gaussian_pyramid& gaussian, zv_laplacian_pyramid& laplacian,
                               const zv_laplacian_range& range, const zv_remap_appender& appendRemap) {
  const float lowest = std::max(range.fLowest, range.fMedian - kLargestDeviation);
  const float span =
      Clamp(std::min(range.fHighest, range.fMedian + kLargestDeviation) - lowest, 0, 2 * kLargestDeviation);
  const int32_t intervals = std::max(CeilTo<int32_t>(span), 1);
  const float spacing = span / static_cast<float>(intervals);

  const dng_image& base = gaussian.BaseLevel();
  const uint32_t detailLevels = gaussian.LevelCount() - 1;
  laplacian.MakeLike(host, gaussian, /*cloneLast=*/true);
  for (uint32_t level = 0; level < detailLevels; ++level) {
    laplacian.Level(level).SetConstant(0, laplacian.LevelBounds(level));
  }
  if (detailLevels == 0) return;

  // A level must take the tents' coefficients in the tents' order, since float sums depend on it, but the tents are
  // otherwise apart. So at step s tent i works on level s - i: no level has two tents at once, and the small levels of
  // the first tents, which alone would leave most threads idle, run beside the large ones of the later tents.
  const auto tents = static_cast<uint32_t>(intervals) + 1;
  std::vector<std::unique_ptr<dng_image>> pictures(tents);
  for (uint32_t step = 0; step < tents + detailLevels - 1; ++step) {
    const uint32_t first = step >= detailLevels ? step - detailLevels + 1 : 0;
    const uint32_t last = std::min(step, tents - 1);
    // The largest level first, since it takes longest.
    ParallelFor(host, last - first + 1, [&](uint32_t item, uint32_t) {
      const uint32_t index = last - item;
      const uint32_t level = step - index;
      const Tent tent{static_cast<float>(index) * spacing + lowest, spacing, index == 0, index + 1 == tents};
      if (level == 0) pictures[index] = Remap(host, base, tent.fCentre, appendRemap);
      pictures[index] = RenderIncremental(host, *pictures[index], tent, gaussian.Level(level), laplacian.Level(level));
      if (level + 1 == detailLevels) pictures[index].reset();
    });
  }
}
