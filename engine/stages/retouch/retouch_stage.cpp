/*
 * Has the spots computed while the pipe is being put together, and later pastes them into each
 * tile that passes. The stage does no healing of its own: it copies from a finished list, for the
 * level being rendered, so tiles need nothing from one another.
 */
#include "stages/retouch/retouch_stage.h"

#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "settings/params.h"
#include "stages/retouch/spot_cache.h"

namespace {

class zv_stage_copy_in_retouch final : public zv_pipe_stage {
 public:
  // A float image rules out 16-bit processing and may hold values of any range; other images can
  // run at either depth.
  zv_stage_copy_in_retouch(std::shared_ptr<const zv_retouch_preserve_list> spots, const zv_level_geometry& level,
                           uint32_t planes, bool isFloat)
      : zv_pipe_stage({.fPlanes = planes,
                       .fSupports16 = isFloat ? Samples16::kNone : Samples16::kEither,
                       .fSupports32 = true,
                       .fRangeMode = isFloat ? RangeMode::kAnyToAny : RangeMode::kPreserving}),
        fSpots(std::move(spots)),
        fLevel(level.fLevel),
        fLevelBounds(level.fLevelBounds) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    fSpots->CopyInSpots(buffer, area, fLevel, fLevelBounds);
  }

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    fSpots->CopyInSpots(buffer, area, fLevel, fLevelBounds);
  }

 private:
  // Shared ownership keeps the finished spots alive for as long as the stage may run.
  std::shared_ptr<const zv_retouch_preserve_list> fSpots;
  uint32_t fLevel;
  dng_rect fLevelBounds;
};

}  // namespace

void AppendRetouchStages(const zv_render_pipe_context& context) {
  const zv_retouch_params& spots = context.fParams.fAdjust.fRetouch;
  // Leaves before anything is computed, so an edit without spots costs the pipe no stage.
  if (spots.IsEmpty()) return;
  auto computed = ComputeRetouch(context.fHost, context.fNegative, spots);
  // Plane count and sample type are taken from the full image, which must therefore be present
  // here.
  const dng_image& image = *context.fNegative.FullImage();
  context.fPipe.Append<zv_stage_copy_in_retouch>(std::move(computed), context.fLevel, image.Planes(),
                                                 image.GetPixelType() == PixelType::kFloat);
}
