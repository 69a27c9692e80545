/*
 * Clones a spot in two runs. The first renders the shifted and balanced source into a patch that
 * covers the spot; the second balances the destination, blends the patch in through the shape, and
 * undoes the balance. The blend itself is left to the shape, which applies feather and opacity.
 */
#include "stages/retouch/methods/clone.h"

#include "foundation/geometry/shape.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/offset.h"
#include "stages/retouch/spot_masks.h"

namespace {

class zv_stage_clone final : public zv_pipe_stage {
 public:
  /// `patch` holds the source's pixels at the place where they are to go.
  zv_stage_clone(const dng_image& patch, const zv_spot_transfer& transfer)
      : zv_pipe_stage({.fPlanes = patch.Planes(), .fSupports32 = true}), fPatch(patch), fTransfer(transfer) {}

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    zv_pipe_buffer_32 patch = worker.Scratch32(area, fPlanes);
    ReadArea32(fPatch, patch);
    fTransfer.fShape.RetouchClone32(patch.Samples(area), buffer.Samples(area), fPlanes, area,
                                    static_cast<float>(fTransfer.fOpacity), static_cast<float>(fTransfer.fFeather));
  }

 private:
  // Both are borrowed and have to live until the pipe has run.
  const dng_image& fPatch;
  const zv_spot_transfer& fTransfer;
};

std::unique_ptr<dng_image> MakePatch(dng_host& host, const dng_image& source, const dng_rect& area,
                                     const zv_spot_transfer& transfer) {
  zv_pipe pipe("Clone-SimpleWhiteBalance");
  AppendStage_GetImage(pipe, source);
  AppendStage_Offset(pipe, -transfer.fOffset, source.Planes());
  AppendStage_BalanceSpot(pipe, transfer, source.Planes());
  return RunIntoFloatImage(host, pipe, area, source.Planes());
}

}  // namespace

void CloneSpot(dng_host& host, const dng_image& source, dng_image& destination, const zv_spot_transfer& transfer) {
  const uint32_t planes = destination.Planes();
  Require(source.Planes() == planes, "Mismatch src and dst planes.");
  const dng_rect area = transfer.Area(destination);
  if (area.IsEmpty()) return;

  // The patch is finished before anything is written. If source and destination are one image and
  // the two places overlap, the clone would otherwise read pixels it had already replaced.
  const auto patch = MakePatch(host, source, area, transfer);
  const auto coverage = MakeImage(host, area, 1, PixelType::kUint8);
  GenerateBinaryMask(host, *coverage, transfer.fShape);

  zv_pipe pipe("Clone");
  AppendStage_GetImage(pipe, destination);
  // The patch was balanced in the same way, so both sides of the blend are on one scale.
  AppendStage_BalanceSpot(pipe, transfer, planes);
  pipe.Append<zv_stage_clone>(*patch, transfer);
  AppendStage_UnbalanceSpot(pipe, transfer, planes);
  // The opacity is 1 because the clone stage has already applied it; a spot at 0.5 would otherwise
  // end at 0.25.
  RunIntoSpot(host, pipe, destination, *coverage, 1);
}
