/*
 * Builds pyramids of successively halved images and puts a picture back together from its detail.
 * A Gaussian pyramid grows by reducing its last level again and again; a Laplacian one subtracts
 * from each Gaussian level the next one enlarged, and a collapse adds the same enlargement back,
 * from the coarsest level to the finest. Both directions go through CombineWithExpansion, so what
 * was subtracted is what is added again, up to rounding. The levels are shared pointers in the
 * base class, and the first null one ends the pyramid.
 */
#include "render/pyramid/pyramid.h"

#include <algorithm>
#include <functional>

#include "foundation/host/host.h"
#include "foundation/threads/fork_join.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/resample/resize.h"

namespace {

constexpr uint32_t kSmallestStatsSide = 128;

enum class Sign { kAdd = 1, kSubtract = -1 };

/// Gives the image plus or minus its input.
class zv_stage_add_subtract final : public zv_pipe_stage {
 public:
  zv_stage_add_subtract(const dng_image& image, Sign sign)
      : zv_pipe_stage({.fPlanes = image.Planes(), .fSupports32 = true}),
        fImage(image),
        fSign(static_cast<float>(sign)) {}

  // The buffer arrives with the enlarged coarse level and leaves with the result. Where the image
  // has 0.7 and the buffer 0.5, subtracting leaves 0.2; adding 0.5 to that detail gives 0.7 again.
  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    zv_pipe_buffer_32 level = worker.Scratch32(area, fPlanes);
    ReadArea32(fImage, level);
    const auto combine = [sign = fSign](float& x, float fromImage) { x = fromImage + sign * x; };
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      ForEachPixel(SizeOf(area), combine, buffer.Samples(area)[plane], level.Samples(area)[plane]);
    }
  }

 private:
  // Held by reference, so the image must outlive the run of the pipe.
  const dng_image& fImage;
  float fSign;
};

/// Into `result`, `fine` plus or minus `coarse` enlarged to its size. `result` may be `fine`: each tile reads no more
/// of it than the tile's own pixels.
void CombineWithExpansion(dng_host& host, std::string_view name, const dng_image& fine, Sign sign,
                          const dng_image& coarse, const dng_rect& area, dng_image& result) {
  zv_pipe pipe(name);
  AppendStage_GetImage(pipe, coarse);
  AppendRectResampleStages(pipe, coarse.Bounds(), fine.Bounds(), coarse.Planes());
  pipe.Append<zv_stage_add_subtract>(fine, sign);
  AppendStage_PutImage(pipe, result);
  pipe.PrepareAndRun(host, area & fine.Bounds(), PipeBufferType(result));
}

std::unique_ptr<dng_image> CombineWithExpansion(dng_host& host, std::string_view name, const dng_image& fine, Sign sign,
                                                const dng_image& coarse, const dng_rect& area) {
  auto result = MakeImageLike(host, fine);
  CombineWithExpansion(host, name, fine, sign, coarse, area, *result);
  return result;
}

uint32_t LongSide(const dng_image& image) { return std::max(image.Width(), image.Height()); }

}  // namespace

// Counts up to the first null, so with levels 0, 1 and 3 set the count is 2.
uint32_t zv_base_pyramid::LevelCount() const {
  return static_cast<uint32_t>(std::find(fLevels.begin(), fLevels.end(), nullptr) - fLevels.begin());
}

std::shared_ptr<dng_image> zv_base_pyramid::SharedLevel(uint32_t index) const {
  Find(index);  // Raises for a level that is missing.
  return fLevels[index];
}

dng_image& zv_base_pyramid::Find(uint32_t index) const {
  Require(index < kMaxLevels && fLevels[index], "Requesting pyramid level that has not been computed.");
  return *fLevels[index];
}

const dng_image& zv_base_pyramid::LastLevel() const {
  // In an empty pyramid the count of 0, less one, would wrap around.
  Require(!IsEmpty(), "Empty pyramid!");
  return Level(LevelCount() - 1);
}

void zv_base_pyramid::SetLevel(std::shared_ptr<dng_image> image, uint32_t index) {
  Require(index < kMaxLevels, "A pyramid has no such level");
  fLevels[index] = std::move(image);
}

// With long sides of 1000, 500, 250 and 125 it gives level 2, as 125 is below the limit. A picture
// that is small already, or an empty pyramid, gives 0.
uint32_t zv_base_pyramid::StatsLevel() const {
  uint32_t index = 0;
  while (index + 1 < LevelCount() && LongSide(Level(index + 1)) >= kSmallestStatsSide) ++index;
  return index;
}

std::unique_ptr<dng_image> GaussianReduce(dng_host& host, const dng_image& level, dng_rect* area) {
  // The halving is relative to the corner, which stays put: 5 by 7 pixels at (10, 10) become 3 by
  // 4 at (10, 10).
  const dng_point corner = level.Bounds().TL();
  const dng_rect bounds = dng_rect::OfSize((level.Height() + 1) / 2, (level.Width() + 1) / 2) + corner;
  if (area) {
    const dng_rect fine = *area - corner;
    *area = dng_rect(fine.t >> 1, fine.l >> 1, fine.b >> 1, fine.r >> 1) + corner;
  }

  auto reduced = MakeImage(host, bounds, level.Planes(), level.GetPixelType());
  zv_pipe pipe("GP-Reduce");
  AppendStage_GetImage(pipe, level);
  AppendRectResampleStages(pipe, level.Bounds(), bounds, level.Planes());
  AppendStage_PutImage(pipe, *reduced);
  pipe.PrepareAndRun(host, area ? *area & bounds : bounds, PipeBufferType(*reduced));
  return reduced;
}

void zv_gaussian_pyramid::Build(dng_host& host, const dng_image& image, uint32_t levels, const dng_rect* area) {
  Build(host, image.Clone(), levels, area);
}

void zv_gaussian_pyramid::Build(dng_host& host, std::shared_ptr<dng_image> base, uint32_t levels,
                                const dng_rect* area) {
  Clear();
  SetLevel(std::move(base), 0);
  dng_rect part = area ? *area : dng_rect();
  // A side of 1 halves to 1 again, so without the last test the loop would go on adding single
  // pixels up to the limit. A long side of 5 gives 5, 3, 2, 1 and stops at four levels.
  for (uint32_t index = 1; index < std::min(levels, kMaxLevels) && LongSide(LastLevel()) > 1; ++index) {
    // Each call halves `part` in place, so the next one receives it in the coordinates of the
    // level that it reduces.
    SetLevel(GaussianReduce(host, LastLevel(), area ? &part : nullptr), index);
  }
}

// Reads the Gaussian level after `index` too, so asking for the last one raises.
void zv_laplacian_pyramid::BuildLevel(dng_host& host, const zv_gaussian_pyramid& gaussian, uint32_t index,
                                      const dng_rect* area) {
  const dng_image& fine = gaussian.Level(index);
  SetLevel(CombineWithExpansion(host, "LP-BuildLevel", fine, Sign::kSubtract, gaussian.Level(index + 1),
                                area ? *area : fine.Bounds()),
           index);
}

void zv_laplacian_pyramid::Build(dng_host& host, const zv_gaussian_pyramid& gaussian) {
  Clear();
  if (gaussian.IsEmpty()) return;
  const uint32_t last = gaussian.LevelCount() - 1;
  for (uint32_t index = 0; index < last; ++index) BuildLevel(host, gaussian, index);
  // Nothing coarser is left to subtract. The level is copied, so that changing it leaves the
  // Gaussian pyramid alone.
  SetLevel(gaussian.LastLevel().Clone(), last);
}

void zv_laplacian_pyramid::MakeLike(dng_host& host, const zv_base_pyramid& other, bool cloneLast) {
  Clear();
  for (uint32_t index = 0; index < other.LevelCount(); ++index) {
    const dng_image& level = other.Level(index);
    SetLevel(cloneLast && &level == &other.LastLevel() ? level.Clone() : MakeImageLike(host, level), index);
  }
}

std::unique_ptr<dng_image> zv_laplacian_pyramid::CollapseLevel(dng_host& host, const dng_image& coarser, uint32_t index,
                                                               const zv_pyramid_job& job) const {
  auto level = CombineWithExpansion(host, "LP-CollapseLevel", Level(index), Sign::kAdd, coarser, LevelBounds(index));
  // Runs before the level is returned, so what the job changes goes into the finer levels that
  // Collapse rebuilds from it.
  if (job) job(host, *level, index);
  return level;
}

std::unique_ptr<dng_image> zv_laplacian_pyramid::Collapse(dng_host& host, const zv_pyramid_job& job) const {
  Require(!IsEmpty(), "Cannot collapse an empty pyramid.");
  auto image = LastLevel().Clone();
  // Four levels are visited as 2, 1, 0; the job does not see the copied last level.
  for (uint32_t index = LevelCount() - 1; index-- > 0;) image = CollapseLevel(host, *image, index, job);
  return image;
}

std::shared_ptr<dng_image> zv_laplacian_pyramid::CollapseInPlace(dng_host& host, const zv_pyramid_job& job) {
  Require(!IsEmpty(), "Cannot collapse an empty pyramid.");
  const auto collapse = [&](uint32_t index) {
    dng_image& level = Level(index);
    CombineWithExpansion(host, "LP-CollapseLevel", level, Sign::kAdd, Level(index + 1), level.Bounds(), level);
  };
  // Rebuilds the levels below one that is whole. A job only reads its level, which only the next level reads too, so
  // it runs beside the rebuilding of all the levels below its own.
  const std::function<void(uint32_t)> below = [&](uint32_t index) {
    if (index == 0) return;
    // Must finish before the fork, since both shares read this level.
    collapse(index - 1);
    if (!job) return below(index - 1);
    ForkJoin(
        2,
        [&](uint32_t share, dng_abort_sniffer*) {
          if (share == 0) return below(index - 1);
          job(host, Level(index - 1), index - 1);
        },
        host.Sniffer());
  };
  below(LevelCount() - 1);
  // Taken before Clear, which drops the pyramid's own reference to the picture.
  std::shared_ptr<dng_image> image = SharedLevel(0);
  Clear();
  return image;
}
