/*
 * Heals a spot by shifting the source's tones until they meet the destination at the edge of the
 * mask. Source and destination are turned into logarithms, and their difference is taken on the
 * mask's outline only. SpreadDifference then carries it over the whole area, down a pyramid to a
 * single pixel and back up. The last pipe subtracts the spread difference from the source, blends
 * the result in by the mask and returns to linear values. The version of the heal decides how
 * alpha is strengthened between the levels.
 */
#include "stages/retouch/methods/gaussian_heal.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "foundation/image/simple_image.h"
#include "render/operations/statistics.h"
#include "render/pipe/image_io.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/pyramid/pyramid.h"
#include "render/resample/resize.h"
#include "render/stages/log2.h"
#include "render/stages/offset.h"
#include "stages/retouch/outline_outliers.h"
#include "stages/retouch/spot_masks.h"

// The pyramid has one plane more than the picture: alpha, which tells how much is known at a pixel. The other planes
// hold the difference times alpha.

namespace {

/// The offset of the logarithm, and the least alpha that is divided by.
constexpr float kEpsilon = 0x1p-12f;

/// All three cover the area of the heal, and the first two are logarithms.
struct HealImages {
  // Already moved by the spot's offset, so that one position means the same pixel in all three.
  std::unique_ptr<dng_image> fSource;
  std::unique_ptr<dng_image> fDestination;
  std::unique_ptr<dng_image> fMask;

  uint32_t Planes() const { return fSource->Planes(); }
};

/// What the outlines of the source and of the destination look like, when the mask has an outline.
struct BorderLimits {
  zv_outline_limits fSource;
  zv_outline_limits fDestination;
};

// A covered pixel is on the outline when at least one of its four direct neighbours is not
// covered; diagonal ones do not count. The plain & evaluates every comparison without branching.
bool OnOutline(float here, float above, float left, float right, float below) {
  return (here > 0) & !((above > 0) & (left > 0) & (right > 0) & (below > 0));
}

// The view starts at the area, not at the margin, so a margin of 1 is what makes row and column -1
// readable. It lies in the worker's scratch memory and lasts no longer than that.
StackView<float> ReadTile(zv_pipe_worker& worker, const dng_image& image, const dng_rect& area, int32_t margin = 0) {
  zv_pipe_buffer_32 tile = worker.Scratch32(area.Padded(margin), image.Planes());
  ReadArea32(image, tile);
  return tile.Samples(area);
}

/// A source: the difference on the outermost pixels of the mask, and nothing elsewhere. A pixel where the source or
/// the destination stands out from the rest of its outline is left unknown, to be filled in from the others.
class zv_stage_make_border final : public zv_pipe_stage {
 public:
  zv_stage_make_border(const HealImages& images, const std::optional<BorderLimits>& limits)
      : zv_pipe_stage({.fPlanes = images.Planes() + 1, .fSupports32 = true}), fImages(images), fLimits(limits) {}

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const StackView<float> source = ReadTile(worker, *fImages.fSource, area);
    const StackView<float> destination = ReadTile(worker, *fImages.fDestination, area);
    const PlaneView<float> mask = ReadTile(worker, *fImages.fMask, area, 1)[0];
    const StackView<float> border = buffer.Samples(area);
    // Alpha follows the picture's planes, so its index equals their count.
    const PlaneView<float> alpha = border[fImages.Planes()];

    const auto findOutline = [](float& known, float here, float above, float left, float right, float below) {
      known = OnOutline(here, above, left, right, below) ? 1.0f : 0.0f;
    };
    ForEachPixel(SizeOf(area), findOutline, alpha, mask, mask.At(-1, 0), mask.At(0, -1), mask.At(0, 1), mask.At(1, 0));
    // Has to come between the outline and the subtraction: a pixel whose alpha is cleared here
    // then gets a difference of 0 as well, which keeps the planes equal to difference times alpha.
    if (fLimits) LeaveOutliersUnknown(source, destination, alpha, area);

    // In logarithms to base 2, a source about twice as bright as the destination gives a
    // difference of about 1. Since alpha is 0 or 1 here, choosing replaces the multiplication.
    const auto subtract = [](float& x, float from, float to, float known) { x = known > 0 ? from - to : 0; };
    for (uint32_t plane = 0; plane < fImages.Planes(); ++plane) {
      ForEachPixel(SizeOf(area), subtract, border[plane], source[plane], destination[plane], alpha);
    }
  }

 private:
  void LeaveOutliersUnknown(const StackView<float>& source, const StackView<float>& destination,
                            const PlaneView<float>& alpha, const dng_rect& area) const {
    for (uint32_t row = 0; row < area.H(); ++row) {
      for (uint32_t col = 0; col < area.W(); ++col) {
        if (!(alpha(row, col) > 0)) continue;
        for (uint32_t plane = 0; plane < fImages.Planes(); ++plane) {
          // All planes share one alpha, so a pixel that stands out in a single plane is dropped
          // from all of them.
          if (fLimits->fSource.StandsOut(plane, source[plane](row, col)) ||
              fLimits->fDestination.StandsOut(plane, destination[plane](row, col))) {
            alpha(row, col) = 0;
          }
        }
      }
    }
  }

  const HealImages& fImages;
  // A reference to the caller's optional, which has to outlive the pipe's run.
  const std::optional<BorderLimits>& fLimits;
};

/// Raises alpha to 1 wherever it reaches the threshold.
class zv_stage_normalize_with_alpha final : public zv_pipe_stage {
 public:
  zv_stage_normalize_with_alpha(uint32_t planes, float threshold)
      : zv_pipe_stage({.fPlanes = planes, .fSupports32 = true}), fThreshold(threshold) {}

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const StackView<float> level = buffer.Samples(area);
    const PlaneView<float> alpha = level[fPlanes - 1];
    // With a threshold of 0.25, an alpha of 0.5 divides by itself and becomes 1, while 0.1 divides
    // by 0.25 and becomes 0.4. The planes are divided by the same number, so their ratio to alpha
    // holds.
    const auto divide = [threshold = fThreshold](float& x, float known) { x /= std::max(known, threshold); };
    for (uint32_t plane = 0; plane + 1 < fPlanes; ++plane) ForEachPixel(SizeOf(area), divide, level[plane], alpha);
    // Alpha goes last, because the other planes still need its old value as their divisor.
    ForEachPixel(SizeOf(area), [divide](float& known) { divide(known, known); }, alpha);
  }

 private:
  float fThreshold;
};

/// Lays a level over the enlarged one below it.
class zv_stage_heal_blend final : public zv_pipe_stage {
 public:
  zv_stage_heal_blend(const dng_image& finer, bool normalized)
      : zv_pipe_stage({.fPlanes = finer.Planes(), .fSupports32 = true}), fFiner(finer), fNormalized(normalized) {}

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const StackView<float> finer = ReadTile(worker, fFiner, area);
    const auto blend = [normalized = fNormalized](float& x, float over, float known) {
      // Without normalizing, `over` already contains the factor alpha and is simply added. With
      // it, `over` is weighted here. For x = 2, over = 1 and known = 0.25, the results are 2.5 and
      // 1.75.
      x = normalized ? Lerp(x, over, known) : (1 - known) * x + over;
    };
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      // Alpha is blended like the other planes, so it tells the next finer level how much has been
      // filled in.
      ForEachPixel(SizeOf(area), blend, buffer.Samples(area)[plane], finer[plane], finer[fPlanes - 1]);
    }
  }

 private:
  const dng_image& fFiner;
  bool fNormalized;
};

/// A source: the corrected source, blended into the destination by the mask.
class zv_stage_heal_finish final : public zv_pipe_stage {
 public:
  zv_stage_heal_finish(const HealImages& images, const dng_image& difference)
      : zv_pipe_stage({.fPlanes = images.Planes(), .fSupports32 = true}), fImages(images), fDifference(difference) {}

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    // The buffer starts as the destination, so a pixel where the mask is 0 keeps its value.
    ReadArea32(*fImages.fDestination, buffer.View(area, 0, fPlanes));
    const StackView<float> source = ReadTile(worker, *fImages.fSource, area);
    const StackView<float> difference = ReadTile(worker, fDifference, area);
    const PlaneView<float> mask = ReadTile(worker, *fImages.fMask, area)[0];
    const auto heal = [](float& x, float from, float excess, float known, float amount) {
      // Dividing by alpha recovers the plain difference. On an outline pixel with a source of 5
      // and a destination of 3, the difference is 2 and the healed value 5 - 2 = 3, which meets
      // the surroundings. The floor avoids a division by 0 where alpha is missing.
      x = Lerp(x, from - excess / std::max(known, +kEpsilon), amount);
    };
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      ForEachPixel(SizeOf(area), heal, buffer.Samples(area)[plane], source[plane], difference[plane],
                   difference[fPlanes], mask);
    }
  }

 private:
  const HealImages& fImages;
  const dng_image& fDifference;
};

// Source and destination take the same steps apart from the offset, so that subtracting one from
// the other compares like with like.
std::unique_ptr<dng_image> ConvertToLog(dng_host& host, const dng_image& image, const dng_rect& area, dng_point offset,
                                        const zv_spot_transfer& transfer) {
  zv_pipe pipe("ConvertToLog");
  AppendStage_GetImage(pipe, image);
  AppendStage_Offset(pipe, -offset, image.Planes());
  AppendStage_BalanceSpot(pipe, transfer, image.Planes());
  AppendStage_LinearToLog2(pipe, image.Planes(), kEpsilon, transfer.fBlackLevel);
  return RunIntoFloatImage(host, pipe, area, image.Planes());
}

// Works on the whole area at once, because a tile sees only its part of the outline and
// neighbouring tiles would judge by different limits.
std::optional<BorderLimits> FindBorderLimits(dng_host& host, const HealImages& images) {
  const dng_rect area = images.fMask->Bounds();
  const uint32_t planes = images.Planes();
  // Read as the border's tiles read it, so that both find the same outline.
  dng_simple_image mask(area.Padded(1), 1, PixelType::kFloat, host.Allocator());
  dng_simple_image source(area, planes, PixelType::kFloat, host.Allocator());
  dng_simple_image destination(area, planes, PixelType::kFloat, host.Allocator());
  ReadArea32(*images.fMask, mask.Buffer());
  ReadArea32(*images.fSource, source.Buffer());
  ReadArea32(*images.fDestination, destination.Buffer());

  std::vector<dng_point> outline;
  const auto at = [&](int32_t row, int32_t col) { return *mask.Buffer().ConstPixel<float>(row, col); };
  for (int32_t row = area.t; row < area.b; ++row) {
    for (int32_t col = area.l; col < area.r; ++col) {
      if (OnOutline(at(row, col), at(row - 1, col), at(row, col - 1), at(row, col + 1), at(row + 1, col))) {
        outline.emplace_back(row, col);
      }
    }
  }
  // Without an outline there is nothing to measure, and the border stage then skips the search for
  // outliers.
  if (outline.empty()) return std::nullopt;

  const auto limitsOf = [&](const dng_simple_image& image) {
    std::vector<float> samples;
    // The samples are grouped by plane: 5 outline points and 3 planes give 5 values of plane 0,
    // then 5 of plane 1, then 5 of plane 2.
    for (uint32_t plane = 0; plane < planes; ++plane) {
      for (const dng_point point : outline)
        samples.push_back(*image.Buffer().ConstPixel<float>(point.v, point.h, plane));
    }
    return FindOutlineLimits(samples, planes);
  };
  return BorderLimits{limitsOf(source), limitsOf(destination)};
}

std::unique_ptr<dng_image> MakeBorder(dng_host& host, const HealImages& images) {
  // Held in this function because the stage keeps only a reference.
  const std::optional<BorderLimits> limits = FindBorderLimits(host, images);
  zv_pipe pipe("HealGaussianInner-MakeBorder");
  pipe.Append<zv_stage_make_border>(images, limits);
  return RunIntoFloatImage(host, pipe, images.fMask->Bounds(), images.Planes() + 1);
}

void HealGaussianNormalizeWithAlpha(dng_host& host, dng_image& level, uint32_t healVersion) {
  constexpr float kFlattening = 0.7f;
  // The last plane's statistics are those of alpha. Half its maximum adapts the threshold to the
  // level, since alpha thins out as the outline is averaged with empty pixels.
  const float half = GetMinMax32(host, level).back().fMax / 2;
  // Below 1 the power raises the threshold, so fewer pixels reach full alpha: a half of 0.5
  // becomes about 0.62. Clamping at 0 keeps a negative base away from `pow`, which would return
  // NaN.
  const float threshold = healVersion >= 2 ? std::pow(std::max(half, 0.0f), kFlattening) : half;

  zv_pipe pipe("HealGaussianNormalizeWithAlpha");
  AppendStage_GetImage(pipe, level);
  // The lower bound matters when a level's alpha is 0 throughout, where the division would
  // otherwise be by 0.
  pipe.Append<zv_stage_normalize_with_alpha>(level.Planes(), std::max(threshold, kEpsilon));
  AppendStage_PutImage(pipe, level);
  pipe.PrepareAndRun(host, level.Bounds(), BufferType::k32);
}

/// Fills in what a level does not know from its reduction, and that one from its own, down to a single pixel.
void SpreadDifference(dng_host& host, dng_image& level, uint32_t healVersion) {
  // Ends the recursion, as a single pixel has no coarser level to fill it from.
  if (level.Bounds().PixelCount() == 1) return;
  const bool normalized = healVersion >= 1;
  const auto coarser = GaussianReduce(host, level);
  // Done before the next reduction, so that the coarser levels start from the strengthened alpha.
  // The finest level is not normalized: its alpha is only 0 or 1.
  if (normalized) HealGaussianNormalizeWithAlpha(host, *coarser, healVersion);
  // The coarser level must be complete before it is enlarged and laid under this one.
  SpreadDifference(host, *coarser, healVersion);

  zv_pipe pipe("HealGaussianInner-Collapse");
  AppendStage_GetImage(pipe, *coarser);
  AppendRectResampleStages(pipe, coarser->Bounds(), level.Bounds(), level.Planes());
  pipe.Append<zv_stage_heal_blend>(level, normalized);
  AppendStage_PutImage(pipe, level);
  pipe.PrepareAndRun(host, level.Bounds(), BufferType::k32);
}

}  // namespace

void HealSpotGaussian(dng_host& host, const dng_image& source, dng_image& destination, const dng_rect& area,
                      const zv_spot_transfer& transfer, uint32_t healVersion) {
  HealImages images;
  // These are separate images, so the final pipe can write the destination without disturbing what
  // it still reads.
  images.fSource = ConvertToLog(host, source, area, transfer.fOffset, transfer);
  images.fDestination = ConvertToLog(host, destination, area, {}, transfer);
  images.fMask = MakeImage(host, area, 1, PixelType::kFloat);
  PipeGenerateSoftMask(host, *images.fMask, transfer.fShape, transfer.fFeather);

  const auto difference = MakeBorder(host, images);
  SpreadDifference(host, *difference, healVersion);

  // Only a float destination can hold values outside the normal range.
  const bool clamp = destination.GetPixelType() != PixelType::kFloat;
  zv_pipe pipe("HealGaussianInner-HealFinish");
  pipe.Append<zv_stage_heal_finish>(images, *difference);
  AppendStage_Log2ToLinear(pipe, images.Planes(), kEpsilon, transfer.fBlackLevel, clamp);
  AppendStage_UnbalanceSpot(pipe, transfer, images.Planes());
  // The mask carries the feather but not the opacity, and the finishing stage does not apply it,
  // so it is passed on here.
  RunIntoSpot(host, pipe, destination, *images.fMask, transfer.fOpacity);
}
