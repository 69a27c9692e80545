/*
 * Replaces the masked pixels by a smooth membrane, once in the source and once in the destination,
 * and then carries the source's detail over to the destination's membrane. One pyramid of masks
 * serves both solves, so the two membranes cover the same pixels and can be compared one to one.
 * Within a solve the work goes from the coarsest level to the finest: masked pixels start from the
 * coarser solution, are swept in several pipe runs, and are written back before the next level
 * reads them. The destination itself is changed only by the last pipe, after both membranes are
 * finished.
 */
#include "stages/retouch/methods/poisson_heal.h"

#include <array>
#include <vector>

#include "foundation/host/host.h"
#include "foundation/image/simple_image.h"
#include "kernels/mask/heal.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/pyramid/box_pyramid.h"
#include "render/resample/resize.h"
#include "render/stages/alpha_blend.h"
#include "render/stages/offset.h"
#include "stages/retouch/methods/relaxation.h"
#include "stages/retouch/spot_masks.h"

namespace {

/// The work on one level. Runs are kept short, since each sweep of a run widens the margin that a tile needs.
struct LevelPlan {
  // Pixels kept around the level's area, from which the sweeps read known surroundings. Where
  // those are smoothed it is 6: the smoothed margin of 4, plus the 2 that a smoothing sweep reads
  // beyond it.
  int32_t fBorder;
  uint32_t fSmoothingSweeps;  ///< Of the surroundings too, so that their noise does not streak into the membrane.
  uint32_t fHarmonicRuns;
  uint32_t fBiharmonicRuns;
};

// Finest level first. Level 0 gets 1 x 20 harmonic and 6 x 10 biharmonic sweeps per plane, while
// level 5 gets 6 x 20 harmonic ones and no others. A border of 1 goes only with plans that have no
// biharmonic runs, since those sweeps read 2 pixels away.
constexpr std::array<LevelPlan, 6> kPlans = {
    {{6, 2, 1, 6}, {6, 2, 2, 6}, {2, 0, 3, 6}, {2, 0, 4, 6}, {1, 0, 5, 0}, {1, 0, 6, 0}}};
constexpr uint32_t kHarmonicSweeps = 20;
constexpr uint32_t kBiharmonicSweeps = 10;
// The larger of the two sweep radii. The swept copy carries this many pixels around the mask's
// bounds, so that each later run still finds the neighbours it reads.
constexpr int32_t kSweepReach = 2;
// Masked sweeps read up to 2 pixels beyond the mask's bounds, and the second smoothing sweep reads
// 2 further. With 4, that second sweep finds pixels there which the first has already smoothed.
constexpr int32_t kSmoothedMargin = 4;

using Pyramid = std::array<zv_pyramid_level, kPlans.size()>;

/// What is to be solved, at each level that the area is large enough to have.
struct Unknowns {
  // Entry k belongs to level k, and entry 0 has the full resolution.
  std::vector<std::unique_ptr<dng_simple_image>> fMasks;
  zv_edge_flags fEdges;
};

// HealArea indexes these masks by the level count of its own pyramid, so both must come out
// equally deep. That is why it builds its pyramid over the bounds of mask 0, which are this same
// area.
Unknowns FindUnknowns(dng_host& host, const zv_shape& shape, const dng_rect& area, const dng_rect& imageBounds) {
  dng_simple_image binary(area, 1, PixelType::kUint8, host.Allocator());
  GenerateBinaryMask(host, binary, shape);
  Pyramid levels;
  const uint32_t count = BuildPyramidImages(host, binary, area, levels, {.fPixelType = PixelType::kUint8});

  // A side is flagged only where the area ends exactly on the picture's edge. With one row left
  // between them, that row is known and can be read as it is. The same flags serve every level.
  Unknowns unknowns{
      {}, {area.t == imageBounds.t, area.l == imageBounds.l, area.b == imageBounds.b, area.r == imageBounds.r}};
  for (const auto& [image, bounds] : std::span(levels).first(count)) {
    unknowns.fMasks.push_back(std::make_unique<dng_simple_image>(bounds, 1, PixelType::kUint8, host.Allocator()));
    // The sweeps read a mask straight from its buffer, so each level is copied into an image that
    // offers one.
    image->Get(unknowns.fMasks.back()->Buffer());
  }
  return unknowns;
}

/// Sweeps a copy of one plane, and then takes over its masked pixels.
void HealPlane(dng_host& host, dng_image& level, uint32_t plane, const dng_simple_image& mask, const LevelPlan& plan,
               zv_edge_flags edges) {
  const dng_rect area = mask.Bounds().Padded(kSweepReach);
  std::unique_ptr<dng_image> swept;
  // Harmonic runs come first and biharmonic runs refine their result. Each run is a pipe of its
  // own that ends in a new image.
  for (uint32_t run = 0; run < plan.fHarmonicRuns + plan.fBiharmonicRuns; ++run) {
    const bool harmonic = run < plan.fHarmonicRuns;
    zv_pipe pipe(harmonic ? "HealLevel_A" : "HealLevel_B");
    // Only the first run reads the level and smooths it; later ones continue from the image before
    // them, so the smoothing is not repeated.
    if (swept) {
      AppendStage_GetImage(pipe, *swept);
    } else {
      AppendStage_GetImagePlane(pipe, level, plane);
      for (uint32_t sweep = 0; sweep < plan.fSmoothingSweeps; ++sweep) {
        AppendStage_BiharmonicNoMask(pipe, mask.Bounds().Padded(kSmoothedMargin));
      }
    }
    for (uint32_t sweep = 0; sweep < (harmonic ? kHarmonicSweeps : kBiharmonicSweeps); ++sweep) {
      (harmonic ? AppendStage_Harmonic : AppendStage_Biharmonic)(pipe, mask, edges);
    }
    // The previous image is released only after the run that reads it has returned.
    swept = RunIntoFloatImage(host, pipe, area, 1);
  }

  // Copying through the mask keeps the smoothed surroundings out of the level. `swept` is set by
  // now, since every plan has at least one harmonic run.
  zv_pipe pipe("HealLevel-CopyBack");
  AppendStage_GetImage(pipe, *swept);
  AppendStage_PutMasked(pipe, level, plane, 1, mask);
  pipe.PrepareAndRun(host, mask.Bounds(), BufferType::k32);
}

/// The masked pixels of a level begin as the solution of the level below.
void StartFromCoarser(dng_host& host, const zv_pyramid_level& coarser, zv_pyramid_level& level,
                      const dng_simple_image& mask) {
  const uint32_t planes = level.fImage->Planes();
  zv_pipe pipe("HealArea");
  AppendStage_GetImage(pipe, *coarser.fImage);
  // Resampling is told sizes only, so the coarse area is first moved to the origin, and the
  // enlarged result is then moved to where the finer level lies. Unmasked pixels keep their own
  // finer values, which hold the membrane at its rim.
  AppendStage_Offset(pipe, -coarser.fArea.TL(), planes);
  AppendResampleStages(pipe, coarser.fArea.Size(), level.fArea.Size(), planes);
  AppendStage_Offset(pipe, level.fArea.TL(), planes);
  AppendStage_PutMasked(pipe, *level.fImage, 0, planes, mask);
  pipe.PrepareAndRun(host, level.fArea, BufferType::k32);
}

/// The image from `origin` on, with a membrane in place of the masked pixels.
std::unique_ptr<dng_image> HealArea(dng_host& host, const dng_image& image, dng_point origin,
                                    const Unknowns& unknowns) {
  std::array<int32_t, kPlans.size()> borders;
  for (size_t k = 0; k < borders.size(); ++k) borders[k] = kPlans[k].fBorder;
  Pyramid levels;
  const uint32_t count = BuildPyramidImages(host, image, unknowns.fMasks[0]->Bounds(), levels,
                                            {.fBorders = borders, .fReduction = {.fOrigin = origin}});

  // Counts down without letting the unsigned index wrap: a count of 3 gives 2, 1, 0. The coarsest
  // level has nothing below it and starts from its own reduced pixels.
  for (uint32_t k = count; k-- > 0;) {
    const dng_simple_image& mask = *unknowns.fMasks[k];
    if (k + 1 < count) StartFromCoarser(host, levels[k + 1], levels[k], mask);
    for (uint32_t plane = 0; plane < image.Planes(); ++plane) {
      HealPlane(host, *levels[k].fImage, plane, mask, kPlans[k], unknowns.fEdges);
    }
  }
  return std::move(levels[0].fImage);
}

/// Takes the source's pixels, and adds their detail to the destination's membrane.
class zv_stage_transfer_detail final : public zv_pipe_stage {
 public:
  zv_stage_transfer_detail(const dng_image& sourceMembrane, const dng_image& membrane)
      : zv_pipe_stage({.fPlanes = membrane.Planes(), .fSupports32 = true, .fInPlace = false}),
        fSourceMembrane(sourceMembrane),
        fMembrane(membrane) {}

  // `dst` is loaded with the destination's membrane before the kernel runs, because the kernel
  // takes it as input as well as output. The source pixels in `src` must stay intact meanwhile,
  // hence a stage that does not work in place.
  void Process32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    const dng_rect area = dst.Area();
    zv_pipe_buffer_32 smooth = worker.Scratch32(area, fPlanes);
    ReadArea32(fSourceMembrane, smooth);
    ReadArea32(fMembrane, dst.View(area, 0, fPlanes));
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      gHealKernels.RatioTransfer32(src.Samples(area)[plane], smooth.Samples(area)[plane], dst.Samples(area)[plane],
                                   SizeOf(area));
    }
  }

 private:
  const dng_image& fSourceMembrane;
  const dng_image& fMembrane;
};

// Masks lie in destination coordinates. The source's pyramid therefore starts at `offset`, and its
// pixels are shifted by the opposite amount, so that source pixel p + offset meets both membranes
// at p.
std::unique_ptr<dng_image> HealPyramids(dng_host& host, const dng_image& source, const dng_image& destination,
                                        dng_point offset, const Unknowns& unknowns) {
  const auto sourceMembrane = HealArea(host, source, offset, unknowns);
  const auto membrane = HealArea(host, destination, {}, unknowns);

  zv_pipe pipe("HealPyramids");
  AppendStage_GetImage(pipe, source);
  AppendStage_Offset(pipe, -offset, source.Planes());
  pipe.Append<zv_stage_transfer_detail>(*sourceMembrane, *membrane);
  return RunIntoFloatImage(host, pipe, unknowns.fMasks[0]->Bounds(), source.Planes());
}

}  // namespace

void HealSpotPoisson(dng_host& host, const dng_image& source, dng_image& destination, const dng_rect& area,
                     const zv_spot_transfer& transfer, const dng_rect& imageBounds) {
  const Unknowns unknowns = FindUnknowns(host, transfer.fShape, area, imageBounds);
  const auto healed = HealPyramids(host, source, destination, transfer.fOffset, unknowns);

  // Declared outside the branch because the pipe reads it only when RunIntoSpot runs it.
  std::unique_ptr<dng_image> softMask;
  zv_pipe pipe("HealSpotPoisson-AlphaBlendMask");
  if (transfer.fFeather > 0) {
    softMask = MakeImage(host, area, 1, PixelType::kUint8);
    PipeGenerateSoftMask(host, *softMask, transfer.fShape, transfer.fFeather);
    AppendStage_AlphaBlendVar(pipe, *healed, destination, *softMask);
  } else {
    AppendStage_GetImage(pipe, *healed);
  }
  // The opacity is applied here, on top of the feathering. The binary mask is the coverage, so
  // pixels outside the shape stay as they are, however far the soft mask may reach.
  RunIntoSpot(host, pipe, destination, *unknowns.fMasks[0], transfer.fOpacity);
}
