/*
 * Resamples a mask onto a stage's grid in two passes, first vertical, then horizontal. The areas
 * are worked out backwards from the destination: what the horizontal pass reads is what the
 * vertical one must fill, and that in turn decides how much of the mask is read.
 */
#include "render/context/mask_transform.h"

#include "foundation/image/image.h"
#include "render/context/level_geometry.h"
#include "render/pipe/image_io.h"
#include "render/pipe/stage.h"

// The initialiser of `fPasses` reads the member `fSource`, as the parameter has been moved from by
// then; `fSource` must stay declared ahead of it.
zv_mask_transform::zv_mask_transform(std::shared_ptr<const dng_image> source, uint32_t planes,
                                     const zv_level_geometry& level, const dng_resample_function* kernel)
    : fSource(std::move(source)),
      fPlanes(planes),
      fPasses(MakeSkewStages(fSource->Bounds(), level.fCropArea, planes, level.fSourceTransform, kernel)) {}

zv_mask_transform::~zv_mask_transform() = default;

void zv_mask_transform::Prepare(const zv_stage_setup& setup) {
  zv_stage_setup between = setup;
  // The vertical pass is prepared for the tiles and area that the horizontal one reads, not for
  // those of the stage.
  between.fTileSize = fPasses.fHorizontal->SrcTileSize(setup.fTileSize, setup.fArea);
  between.fArea = fPasses.fHorizontal->SrcArea(setup.fArea);
  fPasses.fVertical->Prepare(between);
  fPasses.fHorizontal->Prepare(setup);
}

void zv_mask_transform::Process(zv_pipe_worker& worker, zv_pipe_buffer_16& dst) const {
  // Gives both scratch buffers back to the worker at the end of the scope.
  const zv_pipe_scratch_mark mark(worker);
  zv_pipe_buffer_16 between = worker.Scratch16(fPasses.fHorizontal->SrcArea(dst.Area()), fPlanes, true);
  zv_pipe_buffer_16 source = worker.Scratch16(fPasses.fVertical->SrcArea(between.Area()), fPlanes, true);
  ReadArea16(*fSource, source);
  fPasses.fVertical->Process16(worker, source, between);
  fPasses.fHorizontal->Process16(worker, between, dst);
}

void zv_mask_transform::Process(zv_pipe_worker& worker, zv_pipe_buffer_32& dst) const {
  const zv_pipe_scratch_mark mark(worker);
  zv_pipe_buffer_32 between = worker.Scratch32(fPasses.fHorizontal->SrcArea(dst.Area()), fPlanes);
  zv_pipe_buffer_32 source = worker.Scratch32(fPasses.fVertical->SrcArea(between.Area()), fPlanes);
  ReadArea32(*fSource, source);
  fPasses.fVertical->Process32(worker, source, between);
  fPasses.fHorizontal->Process32(worker, between, dst);
}
