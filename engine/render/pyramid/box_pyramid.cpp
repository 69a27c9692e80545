/*
 * Reduces an image by block means in a pipe that reads, shifts, optionally encodes, averages,
 * decodes and writes. The pyramid loop runs that pipe on the source for each level it builds, so
 * no level needs an earlier one's image. Only the area and the tile order carry over between
 * levels.
 */
#include "render/pyramid/box_pyramid.h"

#include "foundation/host/host.h"
#include "foundation/platform/switches.h"
#include "render/pipe/image_stages.h"
#include "render/resample/box_reduce.h"
#include "render/stages/functions.h"
#include "render/stages/nonlinear.h"
#include "render/stages/offset.h"

namespace {

// Sizes round up so that an odd last row or column keeps a pixel: columns 4 to 8, five wide,
// become 2 to 4.
dng_rect Halved(const dng_rect& area) {
  return dng_rect::OfSize((area.H() + 1) / 2, (area.W() + 1) / 2) + dng_point(area.t / 2, area.l / 2);
}

}  // namespace

void BuildPyramidLevel(dng_host& host, const dng_image& src, dng_image& dst, dng_point factors, const dng_rect& area,
                       const zv_reduction_options& options) {
  const uint32_t planes = dst.Planes();
  // A 1 by 1 block is its own mean, so encoding it would change nothing but rounding.
  const bool encode = options.fEncodedBlack && factors != dng_point(1, 1) && !LinearPyramidsSwitch();
  const double black = options.fEncodedBlack.value_or(0.0);
  const zv_nonlinear_options encoding{
      .fRange = dst.GetPixelType() == PixelType::kFloat ? TableRange::kOverRange : TableRange::kUnit,
      .fLinearBlack = black,
      .fNonlinearBlack = LogEncodeOffset(black)};

  zv_pipe pipe("BuildPyramidLevel", options.fOrder);
  AppendStage_GetImage(pipe, src, planes);
  AppendStage_Offset(pipe, -options.fOrigin, planes);
  if (encode) AppendStage_LinearToNonlinear(pipe, planes, encoding);
  AppendStage_BoxReduce(pipe, factors, planes);
  if (encode) AppendStage_NonlinearToLinear(pipe, planes, encoding);
  AppendStage_PutImage(pipe, dst);
  pipe.PrepareAndRun(host, area, PipeBufferType(dst));
}

uint32_t BuildPyramidImages(dng_host& host, const dng_image& src, const dng_rect& area,
                            std::span<zv_pyramid_level> levels, const zv_box_pyramid_options& options) {
  Require(options.fBorders.empty() || options.fBorders.size() >= levels.size(), "Too few pyramid borders");
  zv_reduction_options reduction = options.fReduction;
  dng_rect levelArea = area;
  for (uint32_t index = 0; index < levels.size(); ++index, levelArea = Halved(levelArea)) {
    // Skipped levels still halve the area, so later ones keep their place and scale.
    if (index >= options.fFirstLevel) {
      const dng_rect bounds = levelArea.Padded(options.fBorders.empty() ? 0 : options.fBorders[index]);
      auto image = MakeImage(host, bounds, src.Planes(), options.fPixelType);
      BuildPyramidLevel(host, src, *image, {1 << index, 1 << index}, bounds, reduction);
      levels[index] = {std::move(image), levelArea};
      if (options.fAlternateOrder) {
        reduction.fOrder = reduction.fOrder == TileOrder::kForward ? TileOrder::kReverse : TileOrder::kForward;
      }
    }
    // Tested after the level is stored, so the narrow level counts: 5 by 9 goes to 3 by 5, 2 by 3
    // and 1 by 2, and 4 is returned.
    if (levelArea.W() <= 1 || levelArea.H() <= 1) return index + 1;
  }
  return static_cast<uint32_t>(levels.size());
}
