/*
 * Works out which pixels a spot may change, and ends a pipe either in a new float image or by
 * mixing into the destination. In the second case the old pixels are read from the same image that
 * the sink then writes. White balancing is applied and removed with the same neutral and black
 * level, so the two stages belong together as a pair around the mixing.
 */
#include "stages/retouch/methods/transfer.h"

#include "foundation/core/scalar.h"
#include "foundation/geometry/shape.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "stages/camera/white_balance.h"

namespace {

class zv_stage_alpha_blend final : public zv_pipe_stage {
 public:
  zv_stage_alpha_blend(const dng_image& under, const dng_image& coverage, float opacity)
      : zv_pipe_stage({.fPlanes = under.Planes(), .fSupports32 = true}),
        fUnder(under),
        fCoverage(coverage),
        fOpacity(opacity) {}

  // Coverage only decides whether a pixel changes, not by how much: 1 and 255 act alike. At
  // opacity 0.25 an old 0.4 and a new 0.8 give 0.5.
  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    zv_pipe_buffer_32 under = worker.Scratch32(area, fPlanes);
    zv_pipe_buffer_32 coverage = worker.Scratch32(area, 1);
    ReadArea32(fUnder, under);
    ReadArea32(fCoverage, coverage);
    const auto blend = [opacity = fOpacity](float& x, float old, float covered) {
      x = covered > 0 ? Lerp(old, x, opacity) : old;
    };
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      ForEachPixel(SizeOf(area), blend, buffer.Samples(area)[plane], under.Samples(area)[plane],
                   coverage.Samples(area)[0]);
    }
  }

 private:
  const dng_image& fUnder;
  const dng_image& fCoverage;
  float fOpacity;
};

}  // namespace

dng_rect zv_spot_transfer::Area(const dng_image& destination, int32_t margin) const {
  const dng_rect bounds = fShape.IntegerBounds();
  // Written as a negation so that an opacity that is not a number also gives an empty area.
  if (!(fOpacity > 0) || bounds.IsEmpty()) return {};
  // Subtracting the offset brings the source limit into destination coordinates. Columns 0 to 100
  // with an offset of 30 become -30 to 70, as column 70 would read source column 100, just
  // outside.
  return bounds.Padded(margin) & destination.Bounds() & (fSourceLimit - fOffset);
}

void AppendStage_BalanceSpot(zv_pipe& pipe, const zv_spot_transfer& transfer, uint32_t planes) {
  if (planes == 3) AppendStage_WhiteBalance3(pipe, transfer.fNeutral, {.fBlackLevel = transfer.fBlackLevel});
}

void AppendStage_UnbalanceSpot(zv_pipe& pipe, const zv_spot_transfer& transfer, uint32_t planes) {
  if (planes != 3) return;
  AppendStage_WhiteBalance3(pipe, transfer.fNeutral, {.fRemove = true, .fBlackLevel = transfer.fBlackLevel});
}

std::unique_ptr<dng_image> RunIntoFloatImage(dng_host& host, zv_pipe& pipe, const dng_rect& area, uint32_t planes) {
  auto image = MakeImage(host, area, planes, PixelType::kFloat);
  AppendStage_PutImage(pipe, *image);
  pipe.PrepareAndRun(host, area, BufferType::k32);
  return image;
}

void RunIntoSpot(dng_host& host, zv_pipe& pipe, dng_image& destination, const dng_image& coverage, double opacity) {
  pipe.Append<zv_stage_alpha_blend>(destination, coverage, static_cast<float>(Clamp01(opacity)));
  // Dither would disturb even the samples that were meant to stay the same.
  AppendStage_PutImage(pipe, destination, Dither::kOff);
  pipe.PrepareAndRun(host, coverage.Bounds(), BufferType::k32);
}
