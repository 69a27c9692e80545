/*
 * Shifts the picture by moving the coordinates of the buffer, without touching a sample. The two
 * area methods are each other's inverse, so the pipe asks for the input that ends up under the
 * output.
 */
#include "render/stages/offset.h"

#include "render/pipe/pipe.h"

namespace {

class zv_stage_offset final : public zv_pipe_stage {
 public:
  zv_stage_offset(dng_point offset, uint32_t planes)
      : zv_pipe_stage({.fPlanes = planes,
                       .fSupports16 = Samples16::kEither,
                       .fSupports32 = true,
                       .fRangeMode = RangeMode::kPreserving}),
        fOffset(offset) {}

  // With an offset of (2, 3), output pixel (10, 10) needs input pixel (8, 7).
  dng_rect SrcArea(const dng_rect& dstArea) const override { return dstArea - fOffset; }
  dng_rect DirtyArea(const dng_rect& srcArea) const override { return srcArea + fOffset; }

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect&) override {
    buffer.Offset(fOffset);
  }
  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect&) override {
    buffer.Offset(fOffset);
  }

 private:
  dng_point fOffset;
};

}  // namespace

void AppendStage_Offset(zv_pipe& pipe, dng_point offset, uint32_t planes) {
  if (offset != dng_point()) pipe.Append<zv_stage_offset>(offset, planes);
}
